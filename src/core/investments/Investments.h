#pragma once
// Pending investments (table myoutdo).
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class Tdm;

struct Investment
{
    qint64 id = 0;   // key, assigned by the store
    QString name;    // project name
    qint64 fin = 0;  // amount invested, in ten-thousandths
    qint64 fout = 0; // return due at maturity, in ten-thousandths
    QDate fda;       // investment date
    QDate fda2;      // maturity date
    QString dem;     // note
};

namespace Investments {

// The longest project name the store keeps.
inline constexpr int kMaxName = 30;

// Every investment, in the order they were recorded.
QList<Investment> all(Tdm& dm);
// The investment with this key, if it exists.
std::optional<Investment> find(Tdm& dm, qint64 id);
// Adds an investment (texts trimmed); returns its key.
qint64 add(Tdm& dm, const Investment& i);
// Changes investment i.id (texts trimmed); false when it no longer exists.
bool update(Tdm& dm, const Investment& i);
// Deletes the investment with this key.
void remove(Tdm& dm, qint64 id);

} // namespace Investments

#pragma once
// Income sources (table mylb): the names offered when an entry is made.
#include <QString>
#include <QStringList>

class Tdm;

namespace Sources {

// The longest name an entry can carry.
inline constexpr int kMaxName = 50;

// Every listed name, trimmed, in store order.
QStringList names(Tdm& dm);
// Adds name (trimmed) to the list unless a row carries exactly that name.
void registerName(Tdm& dm, const QString& name);
// Removes every row carrying name; entries keep their source text.
void remove(Tdm& dm, const QString& name);

} // namespace Sources

#include "core/util/mylib.h"

#include "core/util/Folders.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {
QString& programFolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString Tmylib::getpath()
{
    if (!programFolderOverride().isEmpty())
        return Folders::withSlash(programFolderOverride());
    return Folders::withSlash(QCoreApplication::applicationDirPath());
}

void Tmylib::setProgramFolder(const QString& folder)
{
    programFolderOverride() = folder;
}

void Tmylib::mycreate(const QString& S, const QString& sub)
{
    // Only an entry that is a folder with exactly this name (letter case counts) is a match.
    QDirIterator it(S, QDir::AllEntries | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().isDir() && it.fileName() == sub)
            return;
    }
    // A missing S, a file named sub or a missing write right make this fail; nothing is reported.
    QDir().mkdir(S + sub);
}

QString Tmylib::trim(const QString& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && s.at(end - 1).unicode() <= 0x20)
        --end;
    return s.mid(begin, end - begin);
}

void Tmylib::Delay(int MSecs)
{
    // The wait counts from the call: what the first round of messages does is part of it, not
    // added to it.
    const QDeadlineTimer deadline(qMax(MSecs, 0), Qt::PreciseTimer);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // A local event loop waits without spinning and keeps windows painting and answering. The
    // system lets a sleep end late by a thousandth of its length (1.5 ms of the splash's 1.5 s), so
    // a long wait is taken in steps: each but the last ends a little early, and the short last one
    // ends on time.
    QEventLoop loop;
    QTimer step;
    step.setSingleShot(true);
    step.setTimerType(Qt::PreciseTimer);
    const auto next = [&deadline, &step] {
        const qint64 left = (deadline.remainingTimeNSecs() + 999999) / 1000000;
        if (left <= 0)
            return false;
        step.start(int(left > 20 ? left - qMax<qint64>(2, left / 256) : left));
        return true;
    };
    QObject::connect(&step, &QTimer::timeout, &loop, [&loop, &next] {
        if (!next())
            loop.quit();
    });
    if (next())
        loop.exec();
}

// ---- Text routines ----------------------------------------------------------------------
// Each routine walks its text once: positions are 0-based indexes into Src, and what a routine
// keeps is appended to its result as it goes, so the time grows with the text, not its square.
// Their results are those of the routines' description, step by step (a search from the start of
// what is left, a copy of the rest, a trim of the whole); the notes say why each shortcut holds.

namespace {

const QString kLineBreak = QStringLiteral("\r\n");
const QString kBlankLine = QStringLiteral("\r\n\r\n");

bool blank(QChar c)
{
    return c.unicode() <= 0x20;
}

// The first occurrence of x in t at or after from; -1 when x is empty or does not occur.
qsizetype find(QStringView t, QStringView x, qsizetype from)
{
    if (x.isEmpty() || from >= t.size())
        return -1;
    return t.indexOf(x, from);
}

// The next occurrence of one marker, found once and kept until the walk passes it: a marker that
// no longer occurs is not searched for again.
class NextMarker
{
public:
    NextMarker(QStringView text, QStringView marker)
        : m_text(text)
        , m_marker(marker)
    {}
    // The first occurrence at or after from, or -1.
    qsizetype at(qsizetype from)
    {
        if (m_found == -1 && m_searchedFrom >= 0 && from >= m_searchedFrom)
            return -1;
        if (m_found >= from && m_searchedFrom >= 0 && m_searchedFrom <= from)
            return m_found;
        m_searchedFrom = from;
        m_found = find(m_text, m_marker, from);
        return m_found;
    }

private:
    QStringView m_text;
    QStringView m_marker;
    qsizetype m_searchedFrom = -1;
    qsizetype m_found = -1;
};

// Collects marked stretches one per line: with their markers (copyalls1tos2, copyalltotd; the
// next search starts at the closing marker found) or without (copyallnos1s2; the next search
// starts after it). Each piece is also appended to td when one is given.
QString collectLines(const QString& Src, const QString& Before, const QString& After, bool withMarkers, QStringList* td)
{
    QString C;
    qsizetype t = 0; // what is left of the text starts here
    for (;;) {
        const qsizetype a = find(Src, Before, t);
        if (a < 0)
            break;
        const qsizetype r = withMarkers ? a : a + Before.size();
        qsizetype i = find(Src, After, r);
        // With the markers, a closing marker standing where the opening one starts (one marker
        // begins with the other) is searched again from the next character: otherwise the next
        // search would start at the same place for ever.
        if (withMarkers && i == r)
            i = find(Src, After, r + 1);
        if (i < 0)
            break;
        const qsizetype end = withMarkers ? i + After.size() : i;
        const QString piece = Tmylib::trim(Src.mid(r, end - r));
        if (!C.isEmpty() || !piece.isEmpty()) {
            if (!C.isEmpty())
                C += kLineBreak;
            C += piece;
        }
        if (td)
            td->append(piece);
        t = withMarkers ? i : i + After.size();
    }
    // Pieces are trimmed and joined by line breaks: only empty pieces at either end need trimming.
    return Tmylib::trim(C);
}

// Collects marked stretches joined by blank lines (copyab with the markers, copyabnoab without).
// Each round looks at the first opening and the first closing marker of what is left and then
// drops everything through that closing marker; the pieces are trimmed, and an empty piece leaves
// no trace in the joined result.
QString collectJoined(const QString& Src, const QString& Before, const QString& After, bool withMarkers)
{
    QString C;
    NextMarker opening(Src, Before);
    qsizetype closing = find(Src, After, 0);
    qsizetype t = 0;
    while (closing >= 0) {
        const qsizetype open = Before.isEmpty() ? -1 : opening.at(t);
        const qsizetype a = withMarkers ? open : open + Before.size();
        const qsizetype b = withMarkers ? closing + After.size() : closing;
        // A remaining text without an opening marker, or whose first opening marker comes after
        // the closing one, holds no stretch.
        if (open >= 0 && b > a) {
            const QString piece = Tmylib::trim(Src.mid(a, b - a));
            if (!piece.isEmpty()) {
                if (!C.isEmpty())
                    C += kBlankLine;
                C += piece;
            }
        }
        t = closing + After.size();
        closing = find(Src, After, t);
    }
    return C;
}

enum class Inside { Space, SpaceTolerant, Nothing };

// Empties the inside of every marked stretch (delab, mydelab, delabnospace).
QString emptyInside(const QString& Src, const QString& Before, const QString& After, Inside mode)
{
    if (find(Src, Before, 0) < 0)
        return Src;
    if (mode == Inside::SpaceTolerant && find(Src, After, 0) < 0)
        return Src;
    QString A;
    qsizetype t = 0;
    qsizetype p;
    while ((p = find(Src, Before, t)) >= 0) {
        A += QStringView(Src).mid(t, p - t);
        A += Before;
        const qsizetype rest = p + Before.size();
        const qsizetype q = find(Src, After, rest);
        if (q < 0) {
            // mydelab keeps "Before " and the rest; the others keep the text from the opening
            // marker on as it is, since it marks nothing.
            if (mode == Inside::SpaceTolerant)
                A += QLatin1Char(' ');
            t = rest;
            break;
        }
        if (mode != Inside::Nothing)
            A += QLatin1Char(' ');
        A += After;
        t = q + After.size();
    }
    A += QStringView(Src).mid(t);
    return Tmylib::trim(A);
}

} // namespace

QString Tmylib::copyab(const QString& Src, const QString& Before, const QString& After)
{
    return collectJoined(Src, Before, After, true);
}

QString Tmylib::copyabnoab(const QString& Src, const QString& Before, const QString& After)
{
    return collectJoined(Src, Before, After, false);
}

QString Tmylib::copyabnoab2(const QString& Src, const QString& Before, const QString& After)
{
    const qsizetype p = find(Src, Before, 0);
    // Without an opening marker nothing is marked.
    if (p < 0)
        return QString();
    const qsizetype r = p + Before.size();
    const qsizetype q = find(Src, After, r);
    if (q < 0)
        return QString();
    return trim(Src.mid(r, q - r));
}

QString Tmylib::copyallnos1s2(const QString& Src, const QString& Before, const QString& After)
{
    return collectLines(Src, Before, After, false, nullptr);
}

QString Tmylib::copyalls1tos2(const QString& Src, const QString& Before, const QString& After)
{
    return collectLines(Src, Before, After, true, nullptr);
}

QString Tmylib::copyalltotd(QStringList& td, const QString& Src, const QString& Before, const QString& After)
{
    if (trim(Before) == trim(After) || trim(Src).isEmpty())
        return QString();
    return collectLines(Src, Before, After, true, &td);
}

QString Tmylib::copyonenos1s2(const QString& Src, const QString& Before, const QString& After)
{
    return copyabnoab2(Src, Before, After);
}

QString Tmylib::dels1tos2(const QString& Src, const QString& bef, const QString& ed)
{
    return mydels1tos2(Src, bef, ed);
}

QString Tmylib::mydels1tos2(const QString& Src, const QString& bef, const QString& ed)
{
    if (bef.isEmpty() || ed.isEmpty())
        return trim(Src);
    // The text of each round is out + Src[r, e): the head kept so far, then the untouched rest of
    // Src up to its trimmed end e (what a round trims away at the end is never searched into: a
    // marker reaching into it would leave an empty rest, which ends the work anyway). An opening
    // marker lies in out only where it takes in out's last character, the space a round put in,
    // since the rest of out came before the first one: a round looks there, then on in Src.
    qsizetype e = Src.size();
    while (e > 0 && blank(Src.at(e - 1)))
        --e;
    const QStringView whole = QStringView(Src).left(e);
    QString out;
    qsizetype r = 0;
    const qsizetype overlap = bef.size() - 1;
    auto result = [&] { return trim(out + whole.mid(r).toString()); };
    for (;;) {
        // The first opening marker: one straddling out and Src, else the first in Src.
        qsizetype p = -1;    // its place in the round's text
        qsizetype past = -1; // the place in Src just after it
        if (!out.isEmpty()) {
            // out ends in the space a round put in, so a marker can end there too.
            const qsizetype from = qMax<qsizetype>(0, out.size() - bef.size());
            const QString bridge = out.mid(from) + whole.mid(r, overlap).toString();
            const qsizetype b = bridge.indexOf(bef);
            if (b >= 0 && from + b < out.size()) {
                p = from + b;
                past = r + (p + bef.size() - out.size());
            }
        }
        if (p < 0) {
            const qsizetype i = find(whole, bef, r);
            if (i < 0)
                return result();
            p = out.size() + (i - r);
            past = i + bef.size();
        }
        // The closing marker is searched for in the trimmed rest after the opening one.
        qsizetype ts = past;
        while (ts < e && blank(Src.at(ts)))
            ++ts;
        const qsizetype q = find(whole, ed, ts);
        if (q < 0)
            return result();
        // The round's text becomes: head, one space, the rest after the closing marker; trimmed.
        if (p <= out.size())
            out.truncate(p);
        else
            out += whole.mid(r, p - out.size());
        r = q + ed.size();
        // Trim the front: a head that is blank leaves nothing before the rest.
        qsizetype lead = 0;
        while (lead < out.size() && blank(out.at(lead)))
            ++lead;
        out.remove(0, lead);
        if (out.isEmpty()) {
            while (r < e && blank(Src.at(r)))
                ++r;
        } else if (r >= e) {
            // Nothing after the closing marker: the head's own trailing blanks go.
            while (!out.isEmpty() && blank(out.back()))
                out.chop(1);
        } else {
            out += QLatin1Char(' ');
        }
    }
}

QString Tmylib::delab(const QString& Src, const QString& Before, const QString& After)
{
    return emptyInside(Src, Before, After, Inside::Space);
}

QString Tmylib::mydelab(const QString& Src, const QString& Before, const QString& After)
{
    return emptyInside(Src, Before, After, Inside::SpaceTolerant);
}

QString Tmylib::delabnospace(const QString& Src, const QString& Before, const QString& After)
{
    return emptyInside(Src, Before, After, Inside::Nothing);
}

QString Tmylib::gettbid(const QString& sr)
{
    const QString s = trim(sr);
    const qsizetype p = find(s, u"id=", 0);
    if (p < 0)
        return QString();
    const QString rest = trim(s.mid(p + 3));
    qsizetype n = 0;
    while (n < rest.size() && rest.at(n) >= QLatin1Char('0') && rest.at(n) <= QLatin1Char('9'))
        ++n;
    return rest.left(n);
}

QString Tmylib::gettdvalue(const QStringList& ts, const QString& name)
{
    const QString wanted = trim(name);
    for (const QString& entry : ts) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        // An entry without a separator has no name and matches nothing.
        if (eq < 0)
            continue;
        if (entry.left(eq) == wanted)
            return entry.mid(eq + 1);
    }
    return QString();
}

bool Tmylib::IsDigit(const QString& S)
{
    if (trim(S).isEmpty())
        return false;
    qsizetype stops = 0;
    for (const QChar c : S) {
        if (c == QLatin1Char('.'))
            ++stops;
        else if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    if (stops > 1)
        return false;
    if (S.startsWith(QLatin1Char('.')) || S.endsWith(QLatin1Char('.')))
        return false;
    if (stops == 1 && S.left(S.indexOf(QLatin1Char('.'))).count(QLatin1Char('0')) > 1)
        return false;
    return true;
}

namespace {
// Money with pattern "#.00": integer digits without leading zeros (none below 1), ".", two
// decimals, rounded half away from zero on the exact value of the double.
QString formatMoney(double money)
{
    // The exact decimal expansion of a double ends well within 1100 digits after the point.
    std::string exact(1600, '\0');
    const int n = std::snprintf(exact.data(), exact.size(), "%.1100f", money);
    exact.resize(size_t(n));
    const size_t point = exact.find('.');
    std::string whole = exact.substr(0, point);
    std::string cents = exact.substr(point + 1, 2);
    const bool up = exact[point + 3] >= '5';
    if (up) {
        std::string digits = whole + cents;
        int i = int(digits.size()) - 1;
        while (i >= 0 && digits[size_t(i)] == '9')
            digits[size_t(i--)] = '0';
        if (i < 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[size_t(i)];
        whole = digits.substr(0, digits.size() - 2);
        cents = digits.substr(digits.size() - 2);
    }
    const size_t firstNonZero = whole.find_first_not_of('0');
    whole = (firstNonZero == std::string::npos) ? std::string() : whole.substr(firstNonZero);
    return QString::fromStdString(whole + "." + cents);
}

void collapseZeros(QString& r)
{
    const QString zz = QStringLiteral("零零");
    while (r.contains(zz))
        r.replace(zz, QStringLiteral("零"));
}
} // namespace

QString Tmylib::UpperCaseMoney(double Money)
{
    if (std::isnan(Money) || Money < 0 || std::isinf(Money))
        throw std::invalid_argument("UpperCaseMoney: not a non-negative amount");
    static const QString digits[] = {
        QStringLiteral("零"), QStringLiteral("壹"), QStringLiteral("贰"), QStringLiteral("叁"), QStringLiteral("肆"),
        QStringLiteral("伍"), QStringLiteral("陆"), QStringLiteral("柒"), QStringLiteral("捌"), QStringLiteral("玖")};
    static const QString places[] = {QString(), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟")};
    static const QString groups[] = {QStringLiteral("元"), QStringLiteral("万"), QStringLiteral("亿")};

    const QString S = formatMoney(Money);
    const qsizetype n = S.size();
    auto digitAt = [&](qsizetype i) { return S.at(i - 1).unicode() - '0'; };
    QString R;
    if (digitAt(n) != 0)
        R = digits[digitAt(n)] + QStringLiteral("分");
    if (digitAt(n - 1) != 0)
        R = digits[digitAt(n - 1)] + QStringLiteral("角") + R;
    int j = 0;
    int g = 0;
    for (qsizetype i = n - 3; i >= 1; --i) {
        if (j % 4 == 0) {
            R = groups[g] + R;
            if (++g > 2)
                g = 1;
            j = 0;
        }
        const int d = digitAt(i);
        if (d != 0)
            R = places[j] + R;
        R = digits[d] + R;
        ++j;
    }
    collapseZeros(R);
    R.replace(QStringLiteral("零亿"), QStringLiteral("亿零"));
    collapseZeros(R);
    R.replace(QStringLiteral("零万"), QStringLiteral("万零"));
    collapseZeros(R);
    R.replace(QStringLiteral("零元"), QStringLiteral("元零"));
    collapseZeros(R);
    R.replace(QStringLiteral("亿万"), QStringLiteral("亿"));
    if (R.endsWith(QStringLiteral("零")))
        R.chop(1);
    return R;
}

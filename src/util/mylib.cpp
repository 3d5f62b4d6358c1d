#include "util/mylib.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>

namespace {
QString& programFolderOverride()
{
    static QString folder;
    return folder;
}

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
} // namespace

QString Tmylib::getpath()
{
    if (!programFolderOverride().isEmpty())
        return withSlash(programFolderOverride());
    return withSlash(QCoreApplication::applicationDirPath());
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

QString Tmylib::cleanText(const QString& s, bool keepLineBreaks)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.unicode() < 32) {
            if (keepLineBreaks && (c == QLatin1Char('\n') || c == QLatin1Char('\r')))
                out += c;
            continue;
        }
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            out += c;
            out += s[++i];
            continue;
        }
        out += c.isSurrogate() ? QChar(QChar::ReplacementCharacter) : c;
    }
    return out;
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
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (MSecs <= 0)
        return;
    // A local event loop waits without spinning and keeps windows painting and answering.
    QEventLoop loop;
    QTimer::singleShot(MSecs, &loop, &QEventLoop::quit);
    loop.exec();
}

// ---- Text routines ----------------------------------------------------------------------
// Positions below are 1-based indexes of UTF-16 code units, as the routines are described;
// pos() and copy() translate to QString's 0-based indexes in one place.

namespace {

const QString kLineBreak = QStringLiteral("\r\n");
const QString kBlankLine = QStringLiteral("\r\n\r\n");

// Index (from 1) of the first occurrence of x in t at or after index from; 0 when x or t is
// empty or x does not occur.
qsizetype pos(const QString& x, const QString& t, qsizetype from = 1)
{
    if (x.isEmpty() || t.isEmpty())
        return 0;
    return t.indexOf(x, qMax<qsizetype>(from, 1) - 1) + 1;
}

// The stretch of t from index start with length count: a start below 1 counts as 1, a start
// beyond the end or a negative count gives an empty text, a count past the end stops there.
QString copy(const QString& t, qsizetype start, qsizetype count = std::numeric_limits<qsizetype>::max())
{
    if (start < 1)
        start = 1;
    if (start > t.size() || count < 0)
        return QString();
    return t.mid(start - 1, qMin(count, t.size() - start + 1));
}

// Collects marked stretches one per line: with their markers (copyalls1tos2, copyalltotd; the
// next search starts at the closing marker found) or without (copyallnos1s2; the next search
// starts after it). Each piece is also appended to td when one is given.
QString collectLines(const QString& Src, const QString& Before, const QString& After, bool withMarkers, QStringList* td)
{
    QString T = Src;
    QString C;
    for (;;) {
        const qsizetype p = pos(Before, T);
        if (p == 0)
            break;
        const QString R = copy(T, withMarkers ? p : p + Before.size());
        qsizetype q = pos(After, R);
        // With the markers, a closing marker standing where the opening one starts (one marker
        // begins with the other) is searched again from the next character: otherwise the next
        // search would start at the same place for ever.
        if (withMarkers && q == 1)
            q = pos(After, R, 2);
        if (q == 0)
            break;
        const QString piece = Tmylib::trim(copy(R, 1, withMarkers ? q + After.size() - 1 : q - 1));
        C += kLineBreak + piece;
        if (td)
            td->append(piece);
        T = copy(R, withMarkers ? q : q + After.size());
    }
    return Tmylib::trim(C);
}

// Collects marked stretches joined by blank lines (copyab with the markers, copyabnoab without).
QString collectJoined(const QString& Src, const QString& Before, const QString& After, bool withMarkers)
{
    QString T = Src;
    QString C;
    do {
        const qsizetype opening = pos(Before, T);
        const qsizetype closing = pos(After, T);
        // Without a closing marker nothing is marked; the piece (and so the result) is empty.
        if (closing == 0)
            break;
        const qsizetype a = withMarkers ? opening : opening + Before.size();
        const qsizetype b = withMarkers ? closing + After.size() : closing;
        // A remaining text without an opening marker, or whose first opening marker comes after
        // the closing one, holds no stretch: the piece is empty and leaves no trace.
        QString piece;
        if (opening > 0 && b > a)
            piece = Tmylib::trim(copy(T, a, b - a));
        C = Tmylib::trim(C + kBlankLine + piece);
        T = copy(T, closing + After.size());
    } while (pos(After, T) > 0);
    return C;
}

enum class Inside { Space, SpaceTolerant, Nothing };

// Empties the inside of every marked stretch (delab, mydelab, delabnospace).
QString emptyInside(const QString& Src, const QString& Before, const QString& After, Inside mode)
{
    if (pos(Before, Src) == 0)
        return Src;
    if (mode == Inside::SpaceTolerant && pos(After, Src) == 0)
        return Src;
    QString A;
    QString T = Src;
    qsizetype p;
    while ((p = pos(Before, T)) > 0) {
        const QString head = copy(T, 1, p - 1);
        const QString rest = copy(T, p + Before.size());
        const qsizetype q = pos(After, rest);
        if (q == 0) {
            if (mode == Inside::SpaceTolerant) {
                A += head + Before + QLatin1Char(' ') + rest;
            } else {
                // An opening marker with no closing marker after it marks nothing: the text from
                // it on stays as it is.
                A += head + Before + rest;
            }
            T.clear();
            break;
        }
        A += head + Before;
        if (mode != Inside::Nothing)
            A += QLatin1Char(' ');
        A += After;
        T = copy(rest, q + After.size());
    }
    A += T;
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
    const qsizetype p = pos(Before, Src);
    // Without an opening marker nothing is marked.
    if (p == 0)
        return QString();
    const QString R = copy(Src, p + Before.size());
    const qsizetype q = pos(After, R);
    if (q == 0)
        return QString();
    return trim(copy(R, 1, q - 1));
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
    QString T = Src;
    for (;;) {
        const qsizetype p = pos(bef, T);
        if (p == 0)
            return trim(T);
        const QString tail = trim(copy(T, p + bef.size()));
        const QString head = copy(T, 1, p - 1);
        const qsizetype q = pos(ed, tail);
        if (q == 0)
            return trim(T);
        T = trim(head + QLatin1Char(' ') + copy(tail, q + ed.size()));
    }
}

QString Tmylib::mydels1tos2(const QString& Src, const QString& bef, const QString& ed)
{
    if (bef.isEmpty() || ed.isEmpty())
        return trim(Src);
    QString T = Src;
    // No opening marker lies wholly before index from (0-based): the head kept by the last
    // removal held none, so the next search starts where one could still overlap its end.
    qsizetype from = 0;
    for (;;) {
        const qsizetype p = T.indexOf(bef, from);
        if (p < 0)
            return trim(T);
        // The tail after the opening marker, trimmed, as the range [ts, te) of T.
        qsizetype ts = p + bef.size();
        qsizetype te = T.size();
        while (ts < te && T.at(ts).unicode() <= 0x20)
            ++ts;
        while (te > ts && T.at(te - 1).unicode() <= 0x20)
            --te;
        const qsizetype q = QStringView(T).mid(ts, te - ts).indexOf(ed);
        if (q < 0)
            return trim(T);
        const qsizetype restStart = ts + q + ed.size();
        QString next = T.left(p);
        next += QLatin1Char(' ');
        next += QStringView(T).mid(restStart, te - restStart);
        qsizetype lead = 0;
        while (lead < next.size() && next.at(lead).unicode() <= 0x20)
            ++lead;
        T = trim(next);
        from = qMax<qsizetype>(0, p - bef.size() + 1 - lead);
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
    const qsizetype p = pos(QStringLiteral("id="), s);
    if (p == 0)
        return QString();
    const QString rest = trim(copy(s, p + 3));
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

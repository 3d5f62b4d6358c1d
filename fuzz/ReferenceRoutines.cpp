#include "ReferenceRoutines.h"

#include "core/util/mylib.h"

#include <limits>

namespace Reference {

// ---- Text routines ----------------------------------------------------------------------
// Positions below are 1-based indexes of UTF-16 code units, as the routines are described;
// pos() and copy() translate to QString's 0-based indexes in one place.

namespace {

QString trim(const QString& s)
{
    return Tmylib::trim(s);
}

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
        const QString piece = trim(copy(R, 1, withMarkers ? q + After.size() - 1 : q - 1));
        C += kLineBreak + piece;
        if (td)
            td->append(piece);
        T = copy(R, withMarkers ? q : q + After.size());
    }
    return trim(C);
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
            piece = trim(copy(T, a, b - a));
        C = trim(C + kBlankLine + piece);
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
    return trim(A);
}

} // namespace

QString copyab(const QString& Src, const QString& Before, const QString& After)
{
    return collectJoined(Src, Before, After, true);
}

QString copyabnoab(const QString& Src, const QString& Before, const QString& After)
{
    return collectJoined(Src, Before, After, false);
}

QString copyabnoab2(const QString& Src, const QString& Before, const QString& After)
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

QString copyallnos1s2(const QString& Src, const QString& Before, const QString& After)
{
    return collectLines(Src, Before, After, false, nullptr);
}

QString copyalls1tos2(const QString& Src, const QString& Before, const QString& After)
{
    return collectLines(Src, Before, After, true, nullptr);
}

QString copyalltotd(QStringList& td, const QString& Src, const QString& Before, const QString& After)
{
    if (trim(Before) == trim(After) || trim(Src).isEmpty())
        return QString();
    return collectLines(Src, Before, After, true, &td);
}

QString copyonenos1s2(const QString& Src, const QString& Before, const QString& After)
{
    return copyabnoab2(Src, Before, After);
}

QString dels1tos2(const QString& Src, const QString& bef, const QString& ed)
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

QString delab(const QString& Src, const QString& Before, const QString& After)
{
    return emptyInside(Src, Before, After, Inside::Space);
}

QString mydelab(const QString& Src, const QString& Before, const QString& After)
{
    return emptyInside(Src, Before, After, Inside::SpaceTolerant);
}

QString delabnospace(const QString& Src, const QString& Before, const QString& After)
{
    return emptyInside(Src, Before, After, Inside::Nothing);
}

} // namespace Reference

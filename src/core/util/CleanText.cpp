#include "core/util/CleanText.h"

#include "core/util/mylib.h"

namespace CleanText {

QString stored(const QString& s, bool keepLineBreaks)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        const char16_t u = c.unicode();
        // C0 controls, DEL and the C1 controls: none is text.
        if (u < 32 || (u >= 0x7F && u <= 0x9F)) {
            if (keepLineBreaks && (c == QLatin1Char('\n') || c == QLatin1Char('\r')))
                out += c;
            continue;
        }
        // The line and paragraph separators are line breaks where a text may have them.
        if (u == 0x2028 || u == 0x2029) {
            if (keepLineBreaks)
                out += QLatin1Char('\n');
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

namespace {
// The marks that change how a line reads without being seen: the bidirectional controls and marks
// (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069) and the invisible zero-width ones (U+200B,
// U+2060, U+FEFF). The joiners U+200C and U+200D stay: scripts and emoji need them.
bool isFormatMark(char16_t u)
{
    return u == 0x061C || u == 0x200B || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
           u == 0x2060 || (u >= 0x2066 && u <= 0x2069) || u == 0xFEFF;
}
QString withoutFormatMarks(QString s)
{
    s.removeIf([](QChar c) { return isFormatMark(c.unicode()); });
    return s;
}
} // namespace

QString field(const QString& s)
{
    return Tmylib::trim(withoutFormatMarks(stored(s, false)));
}

QString note(const QString& s)
{
    return Tmylib::trim(stored(s, true));
}

QString shown(const QString& s)
{
    // A long run of combining marks would draw over the lines above and below: at most four a letter.
    const QString clean = withoutFormatMarks(stored(s, true));
    QString out;
    out.reserve(clean.size());
    int marks = 0;
    for (const QChar c : clean) {
        const auto category = c.category();
        const bool mark = category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
                          category == QChar::Mark_Enclosing;
        marks = mark ? marks + 1 : 0;
        if (marks <= 4)
            out += c;
    }
    return out;
}

QString title(const QString& s)
{
    return field(s);
}

} // namespace CleanText

#pragma once
// Texts as the program keeps and shows them: typed or read text cleaned of what is no text (control
// characters, lone surrogates) and of the marks that change how a line reads without being seen.
#include <QString>

namespace CleanText {

// s as the store can keep it: NUL, the other C0 controls, DEL and the C1 controls removed (line
// breaks kept when keepLineBreaks, U+2028 and U+2029 then made line breaks, else removed), lone
// surrogates replaced by U+FFFD.
QString stored(const QString& s, bool keepLineBreaks);
// A one-line field as the store keeps it (an address, a user name, a password typed): stored
// without line breaks, without the bidirectional and invisible zero-width marks, so that it reads
// as it is stored; then trimmed.
QString field(const QString& s);
// A note as the store keeps it: stored keeping its line breaks, then trimmed.
QString note(const QString& s);
// A text that came from outside (a server's answer) as the program shows it: stored keeping line
// breaks, without the bidirectional and zero-width marks, at most four combining marks on a letter.
QString shown(const QString& s);
// A name that identifies a record (a category title, an income source, a website, an investment):
// a field, so that it reads as it is stored and sorted.
QString title(const QString& s);

} // namespace CleanText

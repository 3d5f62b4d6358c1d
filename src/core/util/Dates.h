#pragma once
// The program's own date settings: every date shown, typed or stored as text is "yyyy-mm-dd".
#include <QDate>
#include <QString>

namespace Dates {

// Qt notation of the program's date format (year-month-day with "-").
inline constexpr const char* kFormat = "yyyy-MM-dd";

// A date as "yyyy-mm-dd"; an invalid date gives an empty text.
QString toText(const QDate& d);
// toText of a day from year 1000 to 9999 written into out as its 10 ASCII characters, without
// making a string; false for any other day (toText has it then).
bool toAscii(const QDate& d, char* out);
// Parses "yyyy-mm-dd" (surrounding blanks ignored); anything else gives an invalid date.
QDate fromText(const QString& text);
// A stored date, "yyyy-mm-dd" exactly (as SQLite gives its bytes), read by its digits' places;
// anything else gives an invalid date.
QDate fromStored(QByteArrayView text);

} // namespace Dates

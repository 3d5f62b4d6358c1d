#pragma once
// Website categories (table weblb). An account names its category by the category's title, so
// titles are unique, a rename is carried into the accounts, and a category with accounts stays.
#include <QString>
#include <QStringList>

class Tdm;

namespace Categories {

// The longest title an account's category field can hold; longer titles are refused.
inline constexpr int kMaxTitle = 30;

// Every title, in store order.
QStringList titles(Tdm& dm);
// The number of accounts filed under title.
int accountCount(Tdm& dm, const QString& title);
// Whether a category with exactly this title exists.
bool exists(Tdm& dm, const QString& title);
// Adds a category; a title that exists already raises StoreError.
void add(Tdm& dm, const QString& title);
// Renames a category and every account under it, both or neither; a new title that another
// category has already raises StoreError.
void rename(Tdm& dm, const QString& oldTitle, const QString& newTitle);
// Deletes a category; false, with nothing deleted, while accounts are filed under it.
bool remove(Tdm& dm, const QString& title);

} // namespace Categories

#pragma once
// The help: its collection beside the program, and its window, made by the help module the first
// time it is asked for.
#include <QString>

class HelpView;
class QWidget;

namespace Help {

// The help collection: program folder + "help/quillet.qhc", or a copy in the user's data folder when
// the program folder cannot be written (the help engine writes beside its collection).
QString collectionFile();
// The help window of owner, brought to the front, or a new one at its first topic; null (and
// nothing shown) when the collection is missing or unreadable, or the module cannot be loaded.
HelpView* open(QWidget* owner);
// The help window owner has open, or null.
HelpView* of(QWidget* owner);

} // namespace Help

#pragma once
// The help window as the help module (this folder) gives it. Qt Help is a library of its own, so the
// program loads that module only when the help is first asked for; this header is all the two
// share.
#include <QList>
#include <QString>
#include <QUrl>

class QHelpEngine;
class QLabel;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QTabWidget;
class QTextBrowser;
class QWidget;

class HelpView
{
public:
    virtual ~HelpView() = default;
    // The window itself ("HelpWindow"), deleted when it closes.
    virtual QMainWindow* window() = 0;
    virtual QHelpEngine* engine() const = 0;
    // The contents, the index and the search, in that order.
    virtual QTabWidget* sidebar() const = 0;
    virtual QTextBrowser* page() const = 0;
    // Shows the page at url (a qthelp:// address of the collection).
    virtual void showPage(const QUrl& url) = 0;

    // A page that holds what was searched for.
    struct Hit
    {
        QString title;
        QUrl url;
    };
    // The pages, in the order of the contents, whose title or text hold every one of the words
    // (separated by spaces; letters in either case). The pages are few and short, so they are read
    // whole: a Chinese word is found wherever it stands.
    virtual QList<Hit> search(const QString& words) = 0;
    // The search tab: the words, the pages found and the line saying how many.
    virtual QLineEdit* searchInput() const = 0;
    virtual QListWidget* searchResults() const = 0;
    virtual QLabel* searchStatus() const = 0;
};

// The module's one entry: a help window on the collection file, owned by owner and shown at its
// first topic; null when the collection cannot be read.
extern "C" using OpenHelpView = HelpView * (*)(const QString& collection, QWidget* owner);
#define QUILLET_HELP_ENTRY "quillet_open_help"
// The property of the help window that holds its HelpView.
#define QUILLET_HELP_VIEW_PROPERTY "quilletHelpView"

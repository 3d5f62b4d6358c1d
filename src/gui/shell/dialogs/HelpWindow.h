#pragma once
// The help window: the program's own help pages (a Qt Help collection beside the executable) with
// their contents, index and a search for any word in them.
#include <QList>
#include <QMainWindow>
#include <QUrl>

class QHelpEngine;
class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;

class HelpWindow : public QMainWindow
{
    Q_OBJECT
public:
    // The help collection: program folder + "help/quillet.qhc".
    static QString collectionFile();
    // A help window on collection, at its first topic; null when the collection is missing or
    // cannot be read.
    static HelpWindow* open(QWidget* owner);

    QHelpEngine* engine() const { return m_engine; }
    QTabWidget* sidebar() const { return m_sidebar; }
    QTextBrowser* page() const { return m_page; }
    // Shows the page at url (a qthelp:// address of the collection).
    void showPage(const QUrl& url);

    // A page that holds what was searched for.
    struct Hit
    {
        QString title;
        QUrl url;
    };
    // The pages, in the order of the contents, whose title or text hold every one of the words
    // (separated by spaces; letters in either case). The pages are few and short, so they are read
    // whole: a Chinese word is found wherever it stands.
    QList<Hit> search(const QString& words);
    // The search tab: the words, the pages found and the line saying how many.
    QLineEdit* searchInput() const { return m_searchInput; }
    QListWidget* searchResults() const { return m_searchResults; }
    QLabel* searchStatus() const { return m_searchStatus; }

private:
    HelpWindow(QHelpEngine* engine, QWidget* owner);
    QWidget* makeSearchTab();
    void runSearch();

    QHelpEngine* m_engine;
    QTabWidget* m_sidebar;
    QTextBrowser* m_page;
    QLineEdit* m_searchInput = nullptr;
    QListWidget* m_searchResults = nullptr;
    QLabel* m_searchStatus = nullptr;
    // Each page's title and text, read on the first search.
    struct Page
    {
        QString title;
        QUrl url;
        QString text;
    };
    QList<Page> m_pages;
};

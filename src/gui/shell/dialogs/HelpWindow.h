#pragma once
// The help window: the program's own help pages (a Qt Help collection beside the executable) with
// their contents, index and full-text search.
#include <QMainWindow>

class QHelpEngine;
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

private:
    HelpWindow(QHelpEngine* engine, QWidget* owner);

    QHelpEngine* m_engine;
    QTabWidget* m_sidebar;
    QTextBrowser* m_page;
};

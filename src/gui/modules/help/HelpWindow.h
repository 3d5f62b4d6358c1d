#pragma once
// The help window: the program's own help pages (a Qt Help collection beside the executable) with
// their contents, index and a search for any word in them.
#include "gui/modules/help/HelpView.h"

#include <QMainWindow>

class HelpWindow : public QMainWindow, public HelpView
{
    Q_OBJECT
public:
    // A help window on engine (which it takes), owned by owner.
    HelpWindow(QHelpEngine* engine, QWidget* owner);

    QMainWindow* window() override { return this; }
    QHelpEngine* engine() const override { return m_engine; }
    QTabWidget* sidebar() const override { return m_sidebar; }
    QTextBrowser* page() const override { return m_page; }
    void showPage(const QUrl& url) override;
    QList<Hit> search(const QString& words) override;
    QLineEdit* searchInput() const override { return m_searchInput; }
    QListWidget* searchResults() const override { return m_searchResults; }
    QLabel* searchStatus() const override { return m_searchStatus; }

private:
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

#pragma once
// A page view of the main window. Every one is made through create(), so that the program can
// put its browser engine there while tests get a light view.
#include <QUrl>
#include <QWidget>

class QTextBrowser;

class WebPane : public QWidget
{
    Q_OBJECT
public:
    // A new page view inside parent.
    static WebPane* create(QWidget* parent);

    // Shows the page at url (a local file or a web address).
    void load(const QUrl& url);
    // The address last loaded.
    QUrl url() const { return m_url; }

private:
    explicit WebPane(QWidget* parent);

    QTextBrowser* m_view;
    QUrl m_url;
};

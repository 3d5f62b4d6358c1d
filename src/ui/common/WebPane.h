#pragma once
// A page view of the main window. Every one is made through create(), so that the running program
// can put its browser engine there while tests get the plain view.
#include <QUrl>
#include <QWidget>
#include <functional>

class WebPane : public QWidget
{
    Q_OBJECT
public:
    using Factory = std::function<WebPane*(QWidget* parent)>;

    // A new page view inside parent, made by the factory in place (the plain view by default).
    static WebPane* create(QWidget* parent);
    // Replaces the factory; an empty one brings back the plain view.
    static void setFactory(Factory factory);

    // Shows the page at url (a local file or a web address).
    virtual void load(const QUrl& url) = 0;
    // The address last loaded.
    QUrl url() const { return m_url; }

protected:
    explicit WebPane(QWidget* parent);
    // Records url as the address last loaded.
    void setLoadedUrl(const QUrl& url) { m_url = url; }

private:
    QUrl m_url;
};

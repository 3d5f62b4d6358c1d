#pragma once
// A page view of the main window. Our own local pages are shown in a plain view; the browser
// engine is made the first time a remote page is really shown, once per view, and reused (a link
// in a local page to a remote address opens through it in the same view).
// The plain view itself is made when the pane is first prepared, shown or asked for its picture:
// laying out its first text opens the system's fonts, and the main window, made before the splash's
// wait, is prepared during it. What the pane is told before then is done, in order, as the view is
// made; of the pages told, only the last and what followed it.
#include <QList>
#include <QPixmap>
#include <QUrl>
#include <QWidget>

#include <functional>

class EngineView;
class QStackedLayout;
class PlainView;

class WebPane : public QWidget
{
    Q_OBJECT
public:
    explicit WebPane(QWidget* parent);
    ~WebPane() override;

    // Makes the plain view and shows in it what the pane was told so far.
    void prepare();

    // Shows the page at url: a local file in the plain view, a web address through the engine.
    // When the engine fails to show a web address, the local page fallback is shown instead, with a
    // line saying why.
    void load(const QUrl& url, const QUrl& fallback = QUrl());
    // Shows a short text of ours in the plain view (a page being fetched).
    void showNotice(const QString& text);
    // A picture stretched under the local page now shown, whose own background then gives way to
    // it; the next page shown drops it. A null picture drops it now.
    void setBackdrop(const QPixmap& picture);
    // The picture now under the page (the plain view is made for it if it was not yet).
    QPixmap backdrop();
    // Adds html at the end of the local page now shown.
    void appendHtml(const QString& html);
    // The address last loaded.
    QUrl url() const { return m_url; }
    // Whether the local page at url is what the view shows now (not a notice over it, not the engine).
    bool shows(const QUrl& url) const;
    // Scroll bars on or off, in both views (off at first).
    void setScrollBars(bool on);
    bool scrollBars() const { return m_scrollBars; }
    // The context menu on or off, in both views (on at first).
    void setContextMenu(bool on);
    // Whether this view has made its browser engine, and whether that engine is what is shown.
    bool hasEngine() const { return m_engine != nullptr; }
    bool showsEngine() const;

protected:
    bool event(QEvent* e) override;

signals:
    // A page has been shown (or failed to load in the engine).
    void loaded(bool ok);

private:
    EngineView* engine();
    // The plain view, made now if it was not yet.
    PlainView* plain();
    // The scroll bars and context menu as set, on the views made so far.
    void applySettings();
    // Runs step on the plain view now, or as it is made.
    void withPlain(std::function<void(PlainView*)> step);
    // Our own html, or the local page at source, in the plain view.
    void showPlain(const QString& html, const QUrl& source = QUrl());

    QStackedLayout* m_stack;
    PlainView* m_plain = nullptr;
    QList<std::function<void(PlainView*)>> m_pending;
    EngineView* m_engine = nullptr;
    QUrl m_url;
    QUrl m_fallback;
    bool m_notice = false; // a notice stands where the page last loaded was
    bool m_scrollBars = false;
    bool m_contextMenu = true;
};

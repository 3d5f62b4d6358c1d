#pragma once
// The browser engine behind a page view, as the separately loaded browser module gives it. The
// engine is large (a helper process and some hundred MiB), so the program loads that module only
// when a remote page is first shown; this header is all the two share.
#include <QUrl>
#include <functional>

class QWidget;

class EngineView
{
public:
    virtual ~EngineView() = default;
    // The view's widget, owned by the parent it was made in.
    virtual QWidget* widget() = 0;
    virtual void load(const QUrl& url) = 0;
    virtual QUrl url() const = 0;
    virtual void setScrollBars(bool on) = 0;
    virtual void setContextMenu(bool on) = 0;
    // Called on the user-interface thread when a page has loaded (or failed to).
    std::function<void(bool ok)> onLoadFinished;
    // Called when the engine gave up on the page it was asked for (an error, a refused redirect,
    // a page past the engine's bounds), with why in the user's words; not for a load that a newer
    // one replaced.
    std::function<void(const QString& why)> onLoadFailed;
};

// The module's one entry: a new engine view inside parent.
extern "C" using CreateEngineView = EngineView * (*)(QWidget * parent);
#define QUILLET_ENGINE_ENTRY "quillet_create_engine_view"

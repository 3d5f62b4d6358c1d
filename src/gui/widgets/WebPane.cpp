#include "gui/widgets/WebPane.h"

#include "core/modules/Module.h"
#include "gui/modules/browser/EngineView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QOpenGLContext>
#include <QPainter>
#include <QShortcut>
#include <QStackedLayout>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <utility>

// Qt's own setter of the context that every OpenGL context of the application shares; Qt makes
// it at start-up only when asked to, which would load the OpenGL driver into every start.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

// The engine draws through a context shared with the application's. It is made just before the
// browser module is loaded, the first time the engine is needed, so a start that shows no remote
// page never loads the OpenGL driver.
void shareOpenGLContexts()
{
    if (QOpenGLContext::globalShareContext())
        return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    if (!context->create())
        qWarning("No OpenGL context for the browser engine");
    qt_gl_set_global_share_context(context);
}

// The browser module in the plugins folder beside the executable; null when it cannot be loaded.
EngineView* moduleEngine(QWidget* parent)
{
    static CreateEngineView create = [] {
        shareOpenGLContexts();
        return reinterpret_cast<CreateEngineView>(
            Module::entry(QStringLiteral("quillet_browser"), QUILLET_ENGINE_ENTRY));
    }();
    return create ? create(parent) : nullptr;
}

bool isLocal(const QUrl& url)
{
    return url.isLocalFile() || url.scheme() == QLatin1String("qrc");
}

} // namespace

// The plain view of our own pages, with the picture that may lie under one.
class PlainView : public QTextBrowser
{
public:
    using QTextBrowser::QTextBrowser;
    QPixmap backdrop;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        if (!backdrop.isNull()) {
            QPainter painter(viewport());
            painter.drawPixmap(viewport()->rect(), backdrop);
        }
        QTextBrowser::paintEvent(e);
        // The view has no frame: where the keyboard's focus is, a line round it shows it, in the
        // colour of every other control's, with a dotted white one inside it that shows on a dark
        // page too (the strip in the toolbar).
        if (hasFocus()) {
            QPainter painter(viewport());
            painter.setPen(QPen(kFocusColour, 1));
            painter.drawRect(viewport()->rect().adjusted(0, 0, -1, -1));
            painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
            painter.drawRect(viewport()->rect().adjusted(1, 1, -2, -2));
        }
    }
    void focusInEvent(QFocusEvent* e) override
    {
        QTextBrowser::focusInEvent(e);
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QTextBrowser::focusOutEvent(e);
        viewport()->update();
    }

public:
    static inline const QColor kFocusColour{0x3d, 0x7c, 0xc9};
};

WebPane::WebPane(QWidget* parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    // Ctrl+N opens nothing.
    auto* swallow = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    swallow->setContext(Qt::WidgetWithChildrenShortcut);
}

void WebPane::prepare()
{
    plain();
}

PlainView* WebPane::plain()
{
    if (m_plain)
        return m_plain;
    m_plain = new PlainView(this);
    m_plain->setObjectName(QStringLiteral("plain"));
    m_plain->setFrameShape(QFrame::NoFrame);
    m_plain->setOpenLinks(false);
    applySettings();
    // Where it would stand in the keyboard's order had it been made with the pane.
    QWidget::setTabOrder(this, m_plain);
    m_stack->insertWidget(0, m_plain);
    // A link goes on in the same view: our own pages here, a web address through the engine.
    connect(m_plain, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) { load(m_url.resolved(link)); });
    const auto pending = std::exchange(m_pending, {});
    for (const auto& step : pending)
        step(m_plain);
    return m_plain;
}

void WebPane::withPlain(std::function<void(PlainView*)> step)
{
    if (m_plain)
        step(m_plain);
    else
        m_pending.push_back(std::move(step));
}

bool WebPane::event(QEvent* e)
{
    if (e->type() == QEvent::Show)
        plain();
    return QWidget::event(e);
}

WebPane::~WebPane()
{
    delete m_engine;
}

void WebPane::setBackdrop(const QPixmap& picture)
{
    withPlain([picture](PlainView* view) {
        view->backdrop = picture;
        if (!picture.isNull()) {
            QTextFrameFormat page = view->document()->rootFrame()->frameFormat();
            page.setBackground(Qt::NoBrush);
            view->document()->rootFrame()->setFrameFormat(page);
        }
        view->viewport()->update();
    });
}

QPixmap WebPane::backdrop()
{
    return plain()->backdrop;
}

void WebPane::appendHtml(const QString& html)
{
    withPlain([html](PlainView* view) {
        QTextCursor end(view->document());
        end.movePosition(QTextCursor::End);
        end.insertHtml(html);
    });
}

bool WebPane::shows(const QUrl& url) const
{
    return m_url == url && !m_notice && !showsEngine();
}

void WebPane::showPlain(const QString& html, const QUrl& source)
{
    // A page replaces whatever the view was told to show before it: a pane told many pages before it
    // is first shown keeps only the last.
    if (!m_plain)
        m_pending.clear();
    withPlain([this, html, source](PlainView* view) {
        view->backdrop = QPixmap();
        if (source.isEmpty())
            view->setHtml(html);
        else
            view->setSource(source);
        m_stack->setCurrentWidget(view);
    });
}

void WebPane::showNotice(const QString& text)
{
    m_notice = true;
    m_fallback = QUrl();
    showPlain(QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped()));
}

void WebPane::load(const QUrl& url, const QUrl& fallback)
{
    m_url = url;
    m_notice = false;
    m_fallback = isLocal(url) ? QUrl() : fallback;
    if (isLocal(url)) {
        const bool missing = url.isLocalFile() && !QFileInfo::exists(url.toLocalFile());
        if (missing)
            showPlain(tr("<p>找不到页面文件：%1</p>").arg(url.toLocalFile().toHtmlEscaped()));
        else
            showPlain(QString(), url);
        emit loaded(!missing);
        return;
    }
    // What the plain view was told so far is done before the engine takes the view's place.
    plain()->backdrop = QPixmap();
    EngineView* view = engine();
    if (!view) {
        // Without the engine a remote page cannot be shown; say so in the plain view.
        showPlain(tr("<p>无法显示网页：%1</p>").arg(url.toString().toHtmlEscaped()));
        emit loaded(false);
        return;
    }
    view->load(url);
    m_stack->setCurrentWidget(view->widget());
}

EngineView* WebPane::engine()
{
    if (m_engine)
        return m_engine;
    m_engine = moduleEngine(this);
    if (!m_engine)
        return nullptr;
    applySettings();
    m_engine->onLoadFinished = [this](bool ok) { emit loaded(ok); };
    m_engine->onLoadFailed = [this](const QString& why) {
        if (!m_fallback.isValid())
            return;
        const QUrl fallback = m_fallback;
        load(fallback);
        // The reason, above our own page.
        QTextCursor top(plain()->document());
        top.movePosition(QTextCursor::Start);
        top.insertHtml(QStringLiteral("<p><b>%1</b></p>").arg(why.toHtmlEscaped()));
        top.insertBlock();
    };
    m_stack->addWidget(m_engine->widget());
    return m_engine;
}

bool WebPane::showsEngine() const
{
    return m_engine && m_stack->currentWidget() == m_engine->widget();
}

void WebPane::setScrollBars(bool on)
{
    m_scrollBars = on;
    applySettings();
}

void WebPane::setContextMenu(bool on)
{
    m_contextMenu = on;
    applySettings();
}

void WebPane::applySettings()
{
    // A view not made yet takes them as it is made.
    if (m_plain) {
        const Qt::ScrollBarPolicy policy = m_scrollBars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
        m_plain->setVerticalScrollBarPolicy(policy);
        m_plain->setHorizontalScrollBarPolicy(policy);
        m_plain->setContextMenuPolicy(m_contextMenu ? Qt::DefaultContextMenu : Qt::NoContextMenu);
    }
    if (m_engine) {
        m_engine->setScrollBars(m_scrollBars);
        m_engine->setContextMenu(m_contextMenu);
    }
}

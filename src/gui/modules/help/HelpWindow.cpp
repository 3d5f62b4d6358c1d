// The help window.
#include "gui/modules/help/HelpWindow.h"

#include <QHBoxLayout>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>

namespace {
// A page view that reads its pages, pictures and style from the help collection.
class HelpPage : public QTextBrowser
{
public:
    HelpPage(QHelpEngine* engine, QWidget* parent)
        : QTextBrowser(parent)
        , m_engine(engine)
    {}

    // Addresses with the qthelp scheme (the pages and any pictures or style sheets they name) are
    // answered with the collection's own bytes. Any other address is left to QTextBrowser's usual
    // lookup.
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (name.scheme() == QLatin1String("qthelp"))
            return m_engine->fileData(name);
        return QTextBrowser::loadResource(type, name);
    }

private:
    QHelpEngine* m_engine;
};
} // namespace

// The module's entry: the help window on collection, or null when the collection cannot be read.
extern "C" Q_DECL_EXPORT HelpView* quillet_open_help(const QString& collection, QWidget* owner)
{
    // The engine is read before any window exists. A collection that cannot be set up, or that
    // holds no registered documentation, yields null, and the engine is deleted here because
    // nothing owns it yet.
    auto* engine = new QHelpEngine(collection);
    if (!engine->setupData() || engine->registeredDocumentations().isEmpty()) {
        delete engine;
        return nullptr;
    }
    // The window is made first and then given the engine as a child, so the engine goes with the
    // window when it closes and deletes itself.
    auto* window = new HelpWindow(engine, owner);
    engine->setParent(window);
    // The pointer is cast to HelpView* before it is stored as void*. HelpView is a second base, so
    // its address can differ from the QMainWindow's, and a reader that casts the void* back to
    // HelpView* needs that exact address.
    window->setProperty(QUILLET_HELP_VIEW_PROPERTY, QVariant::fromValue<void*>(static_cast<HelpView*>(window)));
    // Over the window it was asked from, its middle on that window's, as every window of the
    // program opens.
    if (owner)
        window->move(owner->window()->geometry().center() - window->rect().center());
    window->show();
    return window;
}

HelpWindow::HelpWindow(QHelpEngine* engine, QWidget* owner)
    : QMainWindow(owner, Qt::Window)
    , m_engine(engine)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Quillet 使用帮助"));
    // Closing deletes the window and, through parenting, its engine. A HelpView pointer kept by a
    // caller is dangling after that.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 600);

    auto* splitter = new QSplitter(this);
    m_sidebar = new QTabWidget(splitter);
    m_sidebar->setObjectName(QStringLiteral("sidebar"));
    m_sidebar->addTab(engine->contentWidget(), QStringLiteral("目录"));
    m_sidebar->addTab(engine->indexWidget(), QStringLiteral("索引"));
    // makeSearchTab parents its tab to m_sidebar, so it must run after m_sidebar is made. addTab
    // also takes the engine's own contents and index widgets into the tabs.
    m_sidebar->addTab(makeSearchTab(), QStringLiteral("搜索"));
    m_page = new HelpPage(engine, splitter);
    m_page->setObjectName(QStringLiteral("page"));
    m_page->setOpenExternalLinks(true);
    splitter->addWidget(m_sidebar);
    splitter->addWidget(m_page);
    // Extra width goes to the page, not the sidebar. The starting sizes, 240 + 660, fill the
    // 900-pixel width set above.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 660});
    setCentralWidget(splitter);

    connect(engine->contentWidget(), &QHelpContentWidget::linkActivated, this, &HelpWindow::showPage);
    // One click on a topic shows it, as in any help viewer.
    connect(engine->contentWidget(), &QHelpContentWidget::clicked, this, [this](const QModelIndex& index) {
        // contentItemAt gives null for an index with no item, and such a click is ignored.
        if (const QHelpContentItem* item = m_engine->contentModel()->contentItemAt(index))
            showPage(item->url());
    });
    connect(engine->indexWidget(), &QHelpIndexWidget::documentActivated, this,
            [this](const QHelpLink& link) { showPage(link.url); });
    // Esc closes the help, as it closes every dialog of the program.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The shortcut works only while the help window is the active one, so Esc in other windows is
    // left alone.
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    // The first topic of the contents.
    QHelpContentModel* contents = engine->contentModel();
    auto showFirst = [this, contents] {
        // With an empty contents model, no page is shown and the tree is not expanded.
        if (contents->rowCount() == 0)
            return;
        if (const QHelpContentItem* top = contents->contentItemAt(contents->index(0, 0)))
            showPage(top->url());
        m_engine->contentWidget()->expandAll();
    };
    // The handler is connected before createContents runs, so a signal sent during that call is
    // not missed. SingleShotConnection makes only the first build jump to the first topic; a later
    // rebuild would not.
    connect(contents, &QHelpContentModel::contentsCreated, this, showFirst, Qt::SingleShotConnection);
    contents->createContents(QString());
}

void HelpWindow::showPage(const QUrl& url)
{
    // setSource loads the page through HelpPage::loadResource, so qthelp addresses read from the
    // collection.
    m_page->setSource(url);
}

QWidget* HelpWindow::makeSearchTab()
{
    auto* tab = new QWidget(m_sidebar);
    tab->setObjectName(QStringLiteral("searchTab"));
    auto* layout = new QVBoxLayout(tab);
    auto* row = new QHBoxLayout;
    m_searchInput = new QLineEdit(tab);
    m_searchInput->setObjectName(QStringLiteral("searchInput"));
    m_searchInput->setPlaceholderText(QStringLiteral("输入要找的字词"));
    m_searchInput->setClearButtonEnabled(true);
    // A text button as the program makes them (Controls::button, in a library this module does not
    // carry): the style sheet gives it its look.
    auto* go = new QToolButton(tab);
    go->setObjectName(QStringLiteral("searchButton"));
    go->setText(QStringLiteral("搜索"));
    go->setToolButtonStyle(Qt::ToolButtonTextOnly);
    go->setMinimumSize(90, 26);
    row->addWidget(m_searchInput, 1);
    row->addWidget(go);
    layout->addLayout(row);
    m_searchStatus = new QLabel(tab);
    m_searchStatus->setObjectName(QStringLiteral("searchStatus"));
    m_searchStatus->setWordWrap(true);
    layout->addWidget(m_searchStatus);
    m_searchResults = new QListWidget(tab);
    m_searchResults->setObjectName(QStringLiteral("searchResults"));
    layout->addWidget(m_searchResults, 1);

    // Pressing Enter in the field and clicking the button run the same search.
    connect(m_searchInput, &QLineEdit::returnPressed, this, &HelpWindow::runSearch);
    connect(go, &QToolButton::clicked, this, &HelpWindow::runSearch);
    // runSearch stores each hit's address under Qt::UserRole. A single click or an activation
    // opens it.
    const auto open = [this](QListWidgetItem* item) { showPage(item->data(Qt::UserRole).toUrl()); };
    connect(m_searchResults, &QListWidget::itemActivated, this, open);
    connect(m_searchResults, &QListWidget::itemClicked, this, open);
    return tab;
}

QList<HelpView::Hit> HelpWindow::search(const QString& words)
{
    // The pages are read only on the first search and kept in m_pages. Later searches reuse them
    // and do not see later changes to the contents.
    if (m_pages.isEmpty()) {
        // Every topic of the contents, depth first, each page once.
        QHelpContentModel* contents = m_engine->contentModel();
        QList<const QHelpContentItem*> pending;
        if (contents->rowCount() > 0)
            pending << contents->contentItemAt(contents->index(0, 0));
        while (!pending.isEmpty()) {
            const QHelpContentItem* item = pending.takeFirst();
            if (!item)
                continue;
            // The fragment is dropped, so topics that point to anchors in one file count as one
            // page.
            const QUrl url = item->url().adjusted(QUrl::RemoveFragment);
            const bool seen =
                std::any_of(m_pages.cbegin(), m_pages.cend(), [&url](const Page& p) { return p.url == url; });
            if (!seen)
                m_pages.append(
                    {item->title(), url,
                     QTextDocumentFragment::fromHtml(QString::fromUtf8(m_engine->fileData(url))).toPlainText()});
            // Children are prepended from last to first, so they come out in order and before the
            // item's later siblings. For A with children B and C, with X pending, the queue after
            // A is [B, C, X].
            for (int i = item->childCount() - 1; i >= 0; --i)
                pending.prepend(item->child(i));
        }
    }
    QList<Hit> hits;
    // The words are split on runs of whitespace with empty parts skipped: "  收入  图表 " gives ["收入",
    // "图表"].
    const QStringList wanted = words.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (wanted.isEmpty())
        return hits;
    for (const Page& page : std::as_const(m_pages)) {
        // A newline joins the title and the text, so a word is not matched across the boundary
        // between them.
        const QString all = page.title + QLatin1Char('\n') + page.text;
        // Every word must appear somewhere, in any case; the words may appear in any order.
        if (std::all_of(wanted.cbegin(), wanted.cend(),
                        [&all](const QString& w) { return all.contains(w, Qt::CaseInsensitive); }))
            hits.append({page.title, page.url});
    }
    return hits;
}

void HelpWindow::runSearch()
{
    // The old results are cleared even when the input turns out to be empty.
    m_searchResults->clear();
    const QString words = m_searchInput->text().trimmed();
    if (words.isEmpty()) {
        m_searchStatus->setText(QStringLiteral("请输入要找的字词。"));
        return;
    }
    const QList<Hit> hits = search(words);
    for (const Hit& hit : hits) {
        auto* item = new QListWidgetItem(hit.title, m_searchResults);
        item->setData(Qt::UserRole, hit.url);
    }
    m_searchStatus->setText(hits.isEmpty() ? QStringLiteral("没有找到含有“%1”的页面。").arg(words)
                                           : QStringLiteral("找到 %1 个页面：").arg(hits.size()));
}

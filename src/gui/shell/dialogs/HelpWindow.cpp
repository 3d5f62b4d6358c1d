// The help window.
#include "gui/shell/dialogs/HelpWindow.h"

#include "core/util/mylib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {
// A page view that reads its pages, pictures and style from the help collection.
class HelpPage : public QTextBrowser
{
public:
    // Keeps the engine only to read pages from it and never deletes it; the HelpWindow that
    // creates this page owns the engine.
    HelpPage(QHelpEngine* engine, QWidget* parent)
        : QTextBrowser(parent)
        , m_engine(engine)
    {}

    // QTextBrowser asks this for the page itself and for every picture and style sheet the page
    // refers to, so all of them come from the collection when their address is a qthelp one.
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

QString HelpWindow::collectionFile()
{
    const QString shipped = Tmylib::getpath() + QStringLiteral("help/");
    // The shipped collection is used in place when it is absent (open() then finds no file and
    // returns null) or when its folder is writable, so the search index can be written beside it.
    if (!QFileInfo::exists(shipped + QStringLiteral("quillet.qhc")) || QFileInfo(shipped).isWritable())
        return shipped + QStringLiteral("quillet.qhc");
    // Installed: the help engine keeps its search index beside the collection, so the collection
    // is read from a copy in the user's data folder, made again when the shipped one changes.
    const QString copy = Tmylib::getdatapath() + QStringLiteral("help/");
    QDir().mkpath(copy);
    for (const QString& name : {QStringLiteral("quillet.qhc"), QStringLiteral("quillet.qch")}) {
        const QFileInfo from(shipped + name);
        const QFileInfo to(copy + name);
        // A copy is renewed when it is missing, older than the shipped file or of another size;
        // the same test runs for the collection and for the compressed help file.
        if (!to.exists() || to.lastModified() < from.lastModified() || to.size() != from.size()) {
            // QFile::copy does not overwrite an existing file, so the stale copy is removed first.
            QFile::remove(to.filePath());
            QFile::copy(from.filePath(), to.filePath());
            // The copy gets owner read and write whatever the shipped file allowed, so the next
            // renewal can remove it.
            QFile::setPermissions(to.filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
    return copy + QStringLiteral("quillet.qhc");
}

HelpWindow* HelpWindow::open(QWidget* owner)
{
    // The one help window of an owner is brought back rather than made again.
    if (owner)
        if (auto* existing = owner->findChild<HelpWindow*>(QString(), Qt::FindDirectChildrenOnly)) {
            // showNormal brings back a minimized window before it is raised and focused; only a
            // direct child of owner is found, so with a null owner a new window is always made.
            existing->showNormal();
            existing->raise();
            existing->activateWindow();
            return existing;
        }
    // collectionFile() may copy files first, so the engine is never pointed at a path that does
    // not exist.
    if (!QFileInfo::exists(collectionFile()))
        return nullptr;
    auto* engine = new QHelpEngine(collectionFile());
    // An unreadable collection, or one with no documentation registered, gives null and frees the
    // engine.
    if (!engine->setupData() || engine->registeredDocumentations().isEmpty()) {
        delete engine;
        return nullptr;
    }
    auto* window = new HelpWindow(engine, owner);
    // The window takes the engine, so closing the window, which deletes it, frees the engine too;
    // the next open() builds both again.
    engine->setParent(window);
    window->show();
    return window;
}

// Qt::Window makes this a separate top-level window even with an owner, which stays its parent for
// open()'s lookup.
HelpWindow::HelpWindow(QHelpEngine* engine, QWidget* owner)
    : QMainWindow(owner, Qt::Window)
    , m_engine(engine)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Quillet 使用帮助"));
    // Because closing deletes the window, open() never finds a hidden one.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 600);

    auto* splitter = new QSplitter(this);
    m_sidebar = new QTabWidget(splitter);
    m_sidebar->setObjectName(QStringLiteral("sidebar"));
    // The sidebar shows the engine's own contents and index widgets, the same objects the
    // connections below listen to.
    m_sidebar->addTab(engine->contentWidget(), QStringLiteral("目录"));
    m_sidebar->addTab(engine->indexWidget(), QStringLiteral("索引"));
    auto* search = new QWidget(m_sidebar);
    auto* searchLayout = new QVBoxLayout(search);
    searchLayout->addWidget(engine->searchEngine()->queryWidget());
    searchLayout->addWidget(engine->searchEngine()->resultWidget(), 1);
    m_sidebar->addTab(search, QStringLiteral("搜索"));
    m_page = new HelpPage(engine, splitter);
    m_page->setObjectName(QStringLiteral("page"));
    // Links to outside addresses open in the system browser instead of replacing the help page.
    m_page->setOpenExternalLinks(true);
    splitter->addWidget(m_sidebar);
    splitter->addWidget(m_page);
    // Extra width on resize goes to the page; the first sizes add up to the 900 given to resize().
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 660});
    setCentralWidget(splitter);

    connect(engine->contentWidget(), &QHelpContentWidget::linkActivated, this, &HelpWindow::showPage);
    // One click on a topic shows it, as in any help viewer.
    connect(engine->contentWidget(), &QHelpContentWidget::clicked, this, [this](const QModelIndex& index) {
        // contentItemAt gives null for an index with no item, and then nothing is shown.
        if (const QHelpContentItem* item = m_engine->contentModel()->contentItemAt(index))
            showPage(item->url());
    });
    connect(engine->indexWidget(), &QHelpIndexWidget::documentActivated, this,
            [this](const QHelpLink& link) { showPage(link.url); });
    connect(engine->searchEngine()->resultWidget(), &QHelpSearchResultWidget::requestShowLink, this,
            &HelpWindow::showPage);
    // The query widget only announces a search; the engine runs it, and the results appear in the
    // result widget, whose requestShowLink is wired above.
    connect(engine->searchEngine()->queryWidget(), &QHelpSearchQueryWidget::search, this,
            [engine] { engine->searchEngine()->search(engine->searchEngine()->queryWidget()->searchInput()); });
    // The full-text index is made once, beside the collection, and kept.
    engine->searchEngine()->scheduleIndexDocumentation();

    // The first topic of the contents.
    QHelpContentModel* contents = engine->contentModel();
    // Runs once the contents model is built: with no rows nothing is shown, otherwise the top
    // item's page opens and the whole tree is expanded.
    auto showFirst = [this, contents] {
        if (contents->rowCount() == 0)
            return;
        if (const QHelpContentItem* top = contents->contentItemAt(contents->index(0, 0)))
            showPage(top->url());
        m_engine->contentWidget()->expandAll();
    };
    // Connected before createContents so the signal cannot be missed; single-shot, so a later
    // rebuild of the contents does not jump back to the first topic.
    connect(contents, &QHelpContentModel::contentsCreated, this, showFirst, Qt::SingleShotConnection);
    contents->createContents(QString());
}

void HelpWindow::showPage(const QUrl& url)
{
    // Every way of choosing a topic ends here, and the page is then fetched through
    // HelpPage::loadResource.
    m_page->setSource(url);
}

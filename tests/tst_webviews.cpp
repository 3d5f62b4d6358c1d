// The page views of the main window with the real browser engine, on a real X server, against a
// vendor's server on 127.0.0.1 started by the test: the project list online and offline, the
// knowledge and home pages, the toolbar strip, answers that come too late, and an offline start
// that never starts the engine.
#include "gui/shell/Unit1.h"
#include "gui/widgets/WebPane.h"
#include "support/Seams.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QProcess>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QToolButton>
#include <QWidget>
#include <QtTest>

namespace {
const QByteArray kList = "/myads/Ch/Index.asp";
const QByteArray kStrip = "/mytop/index.htm";

QByteArray page(const char* title)
{
    return QByteArray("<html><head><meta charset=\"utf-8\"><title>") + title + "</title></head><body>" +
           QByteArray(2000, 'x') + "</body></html>";
}

// A port nobody listens on: every request is refused at once.
QByteArray closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return "http://127.0.0.1:" + QByteArray::number(s.serverPort());
}

// Copies the shipped local pages into the test's program folder.
void copyPages(const QString& to)
{
    const QString from = QStringLiteral(QUILLET_PROGRAM_DIR) + "/";
    QDir().mkpath(to + "myabout");
    for (const char* name : {"wel.htm", "login.htm", "addtool2.htm", "pages.css", "myabout/index.html"})
        QFile::copy(from + name, to + name);
}

bool processMapsEngine(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

// The helper processes of pid, by name.
QStringList helpers(qint64 pid)
{
    QStringList names;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.value(1).toLongLong() == pid)
            names << QString::fromLatin1(text.mid(text.indexOf('(') + 1, close - text.indexOf('(') - 1));
    }
    return names;
}
} // namespace

class TestWebViews : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void projectList_online_scrollBarsAndMaximised_thenKnowledgeAndHome();
    void projectList_errorStatusOrNoServer_showsTheStandIn_data();
    void projectList_errorStatusOrNoServer_showsTheStandIn();
    void projectList_answerAfterAnotherCommand_isDropped();
    void projectList_engineRefusesARedirect_showsTheStandInWithWhy();
    void projectList_endlessPage_boundedAndTheStandInShown();
    void twoEndlessPagesAtOnce_eachBoundedOnItsOwn();
    void pageThatGrowsAfterItsLoad_boundedAndTheStandInShown();
    void closing_whileTheListIsProbed_endsAtOnce();
    void strip_onlineThroughTheEngine_offlineOurOwn();
    void engine_noContextMenuInThePageView_andCtrlNOpensNothing();
    void localPage_remoteLinkOpensInTheSameViewThroughTheEngine();
    void hiddenPane_whatItWasToldShowsInOrderOnceShown();
    void offlineStart_startsNoEngine_anOnlineOneDoes();

private:
    std::unique_ptr<FreshDatabase> m_db;
    const TempProgramFolder* m_folder = nullptr;
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<ModalScript> m_modal;
};

void TestWebViews::init()
{
    m_db = std::make_unique<FreshDatabase>();
    m_folder = &m_db->folder();
    copyPages(m_folder->path());
    m_server = std::make_unique<TestHttpServer>();
    qputenv("QUILLET_VENDOR_URL", m_server->url());
    // The first-run set-up is not what these tests are about.
    m_modal = std::make_unique<ModalScript>([](QDialog*) { return int(QDialog::Rejected); });
}

void TestWebViews::cleanup()
{
    m_modal.reset();
    m_server.reset();
    m_db.reset();
}

void TestWebViews::projectList_online_scrollBarsAndMaximised_thenKnowledgeAndHome()
{
    m_server->replies[kList] = {200, page("项目列表")};
    TForm1 w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(!w.isMaximized());
    QSignalSpy loaded(w.adweb, &WebPane::loaded);
    userClick(w.tb9);
    QCOMPARE(w.pc1->currentIndex(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(w.adweb->showsEngine(), 15000);
    QCOMPARE(w.adweb->url(), QUrl(m_server->url() + kList));
    QVERIFY(w.isMaximized());
    QVERIFY(w.adweb->scrollBars());
    // The engine really fetched the page after the probe did.
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty() && loaded.last()[0].toBool(), 30000);
    QVERIFY(m_server->paths().count(kList) >= 2);

    // "返回主页": the welcome page, state and scroll bars left as they were.
    userClick(w.ToolButton6);
    QCOMPARE(w.adweb->url().toLocalFile(), m_folder->path() + "wel.htm");
    QVERIFY(!w.adweb->showsEngine());
    QVERIFY(w.isMaximized());
    QVERIFY(w.adweb->scrollBars());

    // "网赚知识": the knowledge page, no scroll bars, a restored window.
    userClick(w.ToolButton7);
    QCOMPARE(w.pc1->currentIndex(), 1);
    QCOMPARE(w.adweb->url().toLocalFile(), m_folder->path() + "myabout/index.html");
    QVERIFY(!w.adweb->scrollBars());
    QVERIFY(!w.isMaximized());
}

void TestWebViews::projectList_errorStatusOrNoServer_showsTheStandIn_data()
{
    QTest::addColumn<int>("status"); // 0: no server at all
    QTest::newRow("500") << 500;
    QTest::newRow("404") << 404;
    QTest::newRow("no server") << 0;
}

void TestWebViews::projectList_errorStatusOrNoServer_showsTheStandIn()
{
    QFETCH(int, status);
    if (status)
        m_server->replies[kList] = {status, page("错误")};
    else
        qputenv("QUILLET_VENDOR_URL", closedPort());
    TForm1 w;
    w.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.adweb->setScrollBars(true);
    userClick(w.tb9);
    QTRY_COMPARE_WITH_TIMEOUT(w.adweb->url().toLocalFile(), m_folder->path() + "login.htm", 15000);
    QVERIFY(!w.adweb->scrollBars());
    QVERIFY(!w.isMaximized());
    QVERIFY(!w.adweb->hasEngine());
}

void TestWebViews::projectList_engineRefusesARedirect_showsTheStandInWithWhy()
{
    // The probe finds the list; the engine's own request is then sent on to a data: address.
    m_server->queued[kList] = {{200, page("项目列表")},
                               {302, "", false, -1, "Location: data:text/html,<h1>not ours</h1>\r\n"}};
    TForm1 w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* plain = w.adweb->findChild<QTextBrowser*>();
    userClick(w.tb9);
    // At once, a sign that the list is coming.
    QVERIFY(plain->isVisible());
    QCOMPARE(plain->toPlainText(), QString("正在打开网赚项目列表……"));
    QTRY_COMPARE_WITH_TIMEOUT(w.adweb->url().toLocalFile(), m_folder->path() + "login.htm", 30000);
    QTRY_VERIFY(plain->isVisible());
    QVERIFY2(plain->toPlainText().startsWith("网页没有打开"), qPrintable(plain->toPlainText().left(80)));
    QCOMPARE(m_server->paths().count(kList), 2);
}

namespace {
// The resident memory of pid and of every process below it, in bytes, and the largest one's.
QPair<qint64, qint64> treeMemory(qint64 root)
{
    QHash<qint64, qint64> parentOf;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        parentOf.insert(entry.toLongLong(), fields.value(1).toLongLong());
    }
    qint64 total = 0, largest = 0;
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        qint64 p = it.key();
        while (p > 1 && p != root)
            p = parentOf.value(p, 0);
        if (p != root)
            continue;
        QFile status(QString("/proc/%1/status").arg(it.key()));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:")) {
                const qint64 bytes = line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
                total += bytes;
                if (it.key() != root)
                    largest = qMax(largest, bytes);
            }
    }
    return {total, largest};
}

// What the user meets clicking 网赚项目列表 on w until the local stand-in shows (60 s at the most):
// how long it took, the peaks of the process tree and of its largest helper meanwhile, and whether
// the remote list was shown first.
struct UntilStandIn
{
    qint64 took = 0, peakTree = 0, peakHelper = 0;
    bool loaded = false;
};
UntilStandIn clickListUntilStandIn(TForm1& w, const QString& standIn)
{
    UntilStandIn seen;
    QElapsedTimer clock;
    clock.start();
    userClick(w.tb9);
    while (clock.elapsed() < 60000 && w.adweb->url().toLocalFile() != standIn) {
        QTest::qWait(50);
        seen.loaded = seen.loaded || w.adweb->url().path() == QLatin1String(kList);
        const auto [tree, helper] = treeMemory(QCoreApplication::applicationPid());
        seen.peakTree = qMax(seen.peakTree, tree);
        seen.peakHelper = qMax(seen.peakHelper, helper);
    }
    seen.took = clock.elapsed();
    return seen;
}
} // namespace

void TestWebViews::projectList_endlessPage_boundedAndTheStandInShown()
{
    // The probe finds the list; then the page the engine asks for never ends.
    m_server->queued[kList] = {{200, page("项目列表")}};
    m_server->replies[kList] = {200, page("没有尽头的页面")};
    m_server->replies[kList].endless = true;
    TForm1 w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* plain = w.adweb->findChild<QTextBrowser*>();
    const QString standIn = m_folder->path() + "login.htm";
    const UntilStandIn seen = clickListUntilStandIn(w, standIn);
    const qint64 peakHelper = seen.peakHelper;
    qInfo("endless page: the stand-in after %lld ms; peak of the process tree %lld MiB, of its largest helper %lld MiB",
          seen.took, seen.peakTree >> 20, peakHelper >> 20);
    QCOMPARE(w.adweb->url().toLocalFile(), standIn);
    QVERIFY2(plain->toPlainText().startsWith("网页太大"), qPrintable(plain->toPlainText().left(60)));
    // Stopped near its bound (256 MiB more than the helpers held before the page), not gigabytes later.
    QVERIFY2(peakHelper < 512 * 1024 * 1024LL, qPrintable(QString::number(peakHelper >> 20)));
    // The window answers.
    userClick(w.ToolButton6);
    QCOMPARE(w.adweb->url().fileName(), QString("wel.htm"));
}

void TestWebViews::pageThatGrowsAfterItsLoad_boundedAndTheStandInShown()
{
    // A page that loads whole, then a second later takes 64 MiB more every 100 ms.
    const QByteArray growing =
        "<html><head><meta charset=\"utf-8\"><title>项目列表</title></head><body>项目列表<script>"
        "window.addEventListener('load', () => setTimeout(() => { const kept = [];"
        " setInterval(() => { const a = new Uint8Array(64 * 1024 * 1024); a.fill(7); kept.push(a); }, 100);"
        " }, 1000));</script></body></html>";
    m_server->replies[kList] = {200, growing};
    TForm1 w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* plain = w.adweb->findChild<QTextBrowser*>();
    const QString standIn = m_folder->path() + "login.htm";
    const UntilStandIn seen = clickListUntilStandIn(w, standIn);
    const qint64 peakHelper = seen.peakHelper;
    qInfo("a page growing after its load: the stand-in after %lld ms; peak of the largest helper %lld MiB",
          seen.took, peakHelper >> 20);
    QVERIFY(seen.loaded);
    QCOMPARE(w.adweb->url().toLocalFile(), standIn);
    QVERIFY2(plain->toPlainText().startsWith("网页太大"), qPrintable(plain->toPlainText().left(60)));
    QVERIFY2(peakHelper < 512 * 1024 * 1024LL, qPrintable(QString::number(peakHelper >> 20)));
}

void TestWebViews::twoEndlessPagesAtOnce_eachBoundedOnItsOwn()
{
    // Two views side by side, each loading a page that never ends, the second a moment later.
    for (const QByteArray path : {"/endless-a", "/endless-b"}) {
        m_server->replies[path] = {200, page("没有尽头的页面")};
        m_server->replies[path].endless = true;
    }
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* first = new WebPane(&window);
    auto* second = new WebPane(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    window.resize(900, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QUrl standIn = QUrl::fromLocalFile(m_folder->path() + "login.htm");
    first->load(QUrl(m_server->url() + "/endless-a"), standIn);
    QTest::qWait(300);
    second->load(QUrl(m_server->url() + "/endless-b"), standIn);
    QElapsedTimer clock;
    clock.start();
    qint64 peakHelper = 0;
    while (clock.elapsed() < 90000 && (first->url() != standIn || second->url() != standIn)) {
        QTest::qWait(50);
        peakHelper = qMax(peakHelper, treeMemory(QCoreApplication::applicationPid()).second);
    }
    qInfo("two endless pages: both stand-ins after %lld ms; largest helper at its peak %lld MiB", clock.elapsed(),
          peakHelper >> 20);
    for (WebPane* pane : {first, second}) {
        QCOMPARE(pane->url(), standIn);
        const QString said = pane->findChild<QTextBrowser*>()->toPlainText();
        QVERIFY2(said.startsWith("网页太大"), qPrintable(said.left(60)));
    }
    // Each renderer stopped near its own bound, whatever the other held or gave back.
    QVERIFY2(peakHelper < 512 * 1024 * 1024LL, qPrintable(QString::number(peakHelper >> 20)));
}

void TestWebViews::projectList_answerAfterAnotherCommand_isDropped()
{
    m_server->replies[kList] = {200, page("迟到的列表")};
    m_server->replies[kList].delayMs = 1500;
    TForm1 w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    userClick(w.tb9);
    QTRY_COMPARE(m_server->paths().count(kList), 1);
    userClick(w.ToolButton11); // the user moves on to the accounts page
    QCOMPARE(w.pc1->currentIndex(), 2);
    QTest::qWait(2500);
    QCOMPARE(w.pc1->currentIndex(), 2);
    QCOMPARE(w.adweb->url().toLocalFile(), m_folder->path() + "wel.htm");
    QVERIFY(!w.isMaximized());
    QVERIFY(!w.adweb->hasEngine());
}

void TestWebViews::closing_whileTheListIsProbed_endsAtOnce()
{
    m_server->replies[kList].hang = true;
    m_server->replies[kStrip].hang = true;
    auto* w = new TForm1;
    w->show();
    userClick(w->tb9);
    QTRY_COMPARE(m_server->paths().count(kList), 1);
    QElapsedTimer clock;
    clock.start();
    delete w;
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
}

void TestWebViews::strip_onlineThroughTheEngine_offlineOurOwn()
{
    {
        m_server->replies[kStrip] = {200, page("条幅")};
        TForm1 w;
        QTRY_VERIFY_WITH_TIMEOUT(w.ad->showsEngine(), 15000);
        QCOMPARE(w.ad->url(), QUrl(m_server->url() + kStrip));
    }
    qputenv("QUILLET_VENDOR_URL", closedPort());
    TForm1 w;
    QTRY_COMPARE_WITH_TIMEOUT(w.ad->url().toLocalFile(), m_folder->path() + "addtool2.htm", 15000);
    QVERIFY(!w.ad->hasEngine());
    QCOMPARE(w.ad->size(), QSize(140, 43));
}

void TestWebViews::engine_noContextMenuInThePageView_andCtrlNOpensNothing()
{
    m_server->replies[kList] = {200, page("项目列表")};
    m_server->replies[kStrip] = {200, page("条幅")};
    TForm1 w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy listLoaded(w.adweb, &WebPane::loaded);
    QSignalSpy stripLoaded(w.ad, &WebPane::loaded);
    userClick(w.tb9);
    QTRY_VERIFY_WITH_TIMEOUT(!listLoaded.isEmpty() && !stripLoaded.isEmpty(), 30000);
    QVERIFY(w.adweb->showsEngine() && w.ad->showsEngine());
    QTest::qWait(500);
    auto* list = w.adweb->findChild<QWidget*>("browser");
    auto* strip = w.ad->findChild<QWidget*>("browser");
    QVERIFY(list && strip);
    QCOMPARE(list->contextMenuPolicy(), Qt::NoContextMenu);
    QCOMPARE(strip->contextMenuPolicy(), Qt::DefaultContextMenu);
    const int windows = QApplication::topLevelWidgets().size();
    const int requests = m_server->received.size();
    for (QWidget* view : {list, strip}) {
        view->setFocus();
        QTest::keyClick(view->focusProxy() ? view->focusProxy() : view, Qt::Key_N, Qt::ControlModifier);
    }
    QTest::qWait(500);
    QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    QCOMPARE(m_server->received.size(), requests);
    QCOMPARE(w.adweb->url(), QUrl(m_server->url() + kList));
}

// A pane makes its view only as it is first shown; what it was told before then shows as if it had
// been done at once, in the order told.
void TestWebViews::hiddenPane_whatItWasToldShowsInOrderOnceShown()
{
    const QString local = m_folder->path() + "told.htm";
    QFile file(local);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html><body><p>本地页面</p></body></html>");
    file.close();
    QPixmap picture(8, 8);
    picture.fill(Qt::darkGreen);

    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* page = new WebPane(&host);    // a page, our text added after it, a picture under it
    auto* notice = new WebPane(&host);  // a page, then a notice over it
    auto* missing = new WebPane(&host); // a page file that is not there
    for (WebPane* pane : {page, notice, missing})
        layout->addWidget(pane);
    page->load(QUrl::fromLocalFile(local));
    page->appendHtml(QStringLiteral("<p>追加的消息</p>"));
    page->setBackdrop(picture);
    page->setScrollBars(true);
    page->setContextMenu(false);
    notice->load(QUrl::fromLocalFile(local));
    notice->setBackdrop(picture);
    notice->showNotice(QStringLiteral("正在读取……"));
    QSignalSpy missingLoaded(missing, &WebPane::loaded);
    missing->load(QUrl::fromLocalFile(m_folder->path() + "nowhere.htm"));
    // Whether the page was found is told at once, view or no view.
    QCOMPARE(missingLoaded.size(), 1);
    QCOMPARE(missingLoaded.at(0).at(0).toBool(), false);
    QVERIFY(!page->findChild<QTextBrowser*>());

    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    const auto text = [](WebPane* pane) { return pane->findChild<QTextBrowser*>("plain")->toPlainText(); };
    QCOMPARE(text(page), QString("本地页面追加的消息"));
    QCOMPARE(page->backdrop().cacheKey(), picture.cacheKey());
    QVERIFY(page->shows(QUrl::fromLocalFile(local)));
    auto* pageView = page->findChild<QTextBrowser*>("plain");
    QCOMPARE(pageView->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(pageView->contextMenuPolicy(), Qt::NoContextMenu);
    QCOMPARE(notice->findChild<QTextBrowser*>("plain")->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(text(notice), QString("正在读取……"));
    QVERIFY(notice->backdrop().isNull());
    QVERIFY(!notice->shows(QUrl::fromLocalFile(local)));
    QVERIFY(text(missing).startsWith("找不到页面文件："));
}

void TestWebViews::localPage_remoteLinkOpensInTheSameViewThroughTheEngine()
{
    m_server->replies["/elsewhere.htm"] = {200, page("别处")};
    const QString local = m_folder->path() + "links.htm";
    QFile file(local);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html><body><a href=\"" + m_server->url() +
               "/elsewhere.htm\">去看看</a>"
               "<a href=\"wel.htm\">欢迎</a></body></html>");
    file.close();
    QWidget host;
    auto* pane = new WebPane(&host);
    pane->load(QUrl::fromLocalFile(local));
    // The pane makes its view as it is first shown.
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    auto* plain = pane->findChild<QTextBrowser*>("plain");
    QVERIFY(userClickLink(plain, "欢迎"));
    QCOMPARE(pane->url().toLocalFile(), m_folder->path() + "wel.htm");
    QVERIFY(!pane->hasEngine());
    // Back on the first page, the other link.
    pane->load(QUrl::fromLocalFile(local));
    QVERIFY(userClickLink(plain, "去看看"));
    QVERIFY(pane->showsEngine());
    QTRY_VERIFY_WITH_TIMEOUT(m_server->paths().contains("/elsewhere.htm"), 15000);
    QCOMPARE(pane->url(), QUrl(m_server->url() + "/elsewhere.htm"));
}

void TestWebViews::offlineStart_startsNoEngine_anOnlineOneDoes()
{
    m_server->replies[kStrip] = {200, page("条幅")};
    for (const bool online : {false, true}) {
        // The program and its browser module, copied into a folder of their own.
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("plugins"));
        for (const char* name : {"quillet", "plugins/quillet_browser.so", "addtool2.htm", "wel.htm"})
            QVERIFY(QFile::copy(QStringLiteral(QUILLET_PROGRAM_DIR) + "/" + name, dir.filePath(name)));
        QFile::setPermissions(dir.filePath("quillet"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUILLET_VENDOR_URL",
                   online ? QString::fromLatin1(m_server->url()) : QString::fromLatin1(closedPort()));
        env.insert("QUILLET_INSTANCE", QStringLiteral("quillet-test-webviews-%1").arg(online));
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(dir.filePath("quillet"));
        QVERIFY(program.waitForStarted());
        const qint64 pid = program.processId();
        if (online) {
            QTRY_VERIFY_WITH_TIMEOUT(processMapsEngine(pid), 20000);
            QTRY_VERIFY_WITH_TIMEOUT(helpers(pid).contains("QtWebEngineProc"), 20000);
        } else {
            // Past the splash and the strip's probe, refused at once.
            QTest::qWait(5000);
            QCOMPARE(program.state(), QProcess::Running);
            QVERIFY(!processMapsEngine(pid));
            QVERIFY2(!helpers(pid).contains("QtWebEngineProc"), qPrintable(helpers(pid).join(' ')));
        }
        program.kill();
        program.waitForFinished(5000);
    }
}

QTEST_MAIN(TestWebViews)
#include "tst_webviews.moc"

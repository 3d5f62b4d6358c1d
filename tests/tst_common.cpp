// The shared screen pieces: error report, amount edit, grid, file chooser, style, clock.
#include "core/store/StoreError.h"
#include "core/util/Clock.h"
#include "core/util/Dates.h"
#include "core/util/Money.h"
#include "gui/widgets/Controls.h"
#include "gui/widgets/ErrorReport.h"
#include "gui/widgets/FileChooser.h"
#include "gui/widgets/Forms.h"
#include "gui/widgets/LongTask.h"
#include "gui/widgets/NumericEdit.h"
#include "gui/widgets/StrGrid.h"
#include "gui/widgets/StyleSheet.h"
#include "support/Seams.h"

#include <QDateEdit>
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

class TestCommon : public QObject
{
    Q_OBJECT
private slots:
    // First: nothing of this test program has asked for an image plug-in before it.
    void desktopStyle_toolbarArrowsWithoutImagePlugins();
    void errorReport_storeErrorInHandlerIsShownAndStopsIt();
    void errorReport_guardReturnsWhetherWorkRan();
    void numericEdit_parse_data();
    void numericEdit_parse();
    void numericEdit_format_data();
    void numericEdit_format();
    void numericEdit_keepsTypedDecimalsBehindDisplay();
    void numericEdit_amountsExactToTheTenThousandthUpToTheCap();
    void grid_countsRowsFromHeaderAndKeepsHiddenCells();
    void fileChooser_addsDefaultSuffixAndPassesCancel();
    void fileChooser_columnsInChineseWhateverTheSystemLocale();
    void styleSheet_missingFileWarnsAndKeepsDefaultLook();
    void clock_canBePinnedAndReleased();
    void dates_areYearMonthDay();
    void msgBox_wideEnoughForItsWholeTitle();
    void msgBox_longTextCentredOnOwner();
    void keyboard_enterPressesFocusedButtonElseDefault_escCloses();
    void grid_tabLeavesTheGrid();
    void renderedPictures_areTheirSvgDrawn();
    void longTask_saysWhatTheWorkDid_data();
    void longTask_saysWhatTheWorkDid();
    void longTask_withoutCancel_escAndCloseLeaveItRunning();
};

void TestCommon::errorReport_storeErrorInHandlerIsShownAndStopsIt()
{
    MsgRecorder boxes;
    QPushButton button;
    bool after = false;
    struct Screen : QWidget
    {
        bool* after;
        void handler()
        {
            throw StoreError("no such table: weblb");
            *after = true;
        }
    } screen;
    screen.after = &after;
    ErrorReport::connect(&button, &QPushButton::clicked, &screen, &Screen::handler);
    userClick(&button);
    QCOMPARE(boxes.texts(), QStringList{"no such table: weblb"});
    QCOMPARE(boxes.seen[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes.seen[0].owner.data(), &screen);
    QVERIFY(!after);
    // The program goes on: a second press reports again.
    userClick(&button);
    QCOMPARE(boxes.seen.size(), 2);
}

void TestCommon::errorReport_guardReturnsWhetherWorkRan()
{
    MsgRecorder boxes;
    QVERIFY(ErrorReport::guard(nullptr, [] {}));
    QVERIFY(!ErrorReport::guard(nullptr, [] { throw std::runtime_error("disk full"); }));
    QCOMPARE(boxes.texts(), QStringList{"disk full"});
}

void TestCommon::numericEdit_parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << "1234.5" << true << 1234.5;
    QTest::newRow("grouped") << "1,234.50" << true << 1234.5;
    QTest::newRow("four decimals") << "0.1234" << true << 0.1234;
    QTest::newRow("leading point") << ".5" << true << 0.5;
    QTest::newRow("trailing point") << "5." << true << 5.0;
    QTest::newRow("minus") << "-0.01" << true << -0.01;
    QTest::newRow("parentheses") << "(1,000.00)" << true << -1000.0;
    QTest::newRow("blanks around") << "  42 " << true << 42.0;
    QTest::newRow("empty is zero") << "" << true << 0.0;
    QTest::newRow("letters") << "12a" << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << false << 0.0;
    QTest::newRow("bad grouping") << "1,23" << false << 0.0;
    QTest::newRow("lone point") << "." << false << 0.0;
    QTest::newRow("open parenthesis") << "(12" << false << 0.0;
    QTest::newRow("full-width digits") << QString::fromUtf8("１２") << false << 0.0;
}

void TestCommon::numericEdit_parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    bool good = !ok;
    const double v = NumericEdit::parse(text, &good);
    QCOMPARE(good, ok);
    QCOMPARE(v, value);
}

void TestCommon::numericEdit_format_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0.00";
    QTest::newRow("thousands") << 1234567.891 << "1,234,567.89";
    QTest::newRow("negative") << -1234.5 << "(1,234.50)";
    QTest::newRow("negative rounding to zero") << -0.001 << "0.00";
    QTest::newRow("small") << 0.05 << "0.05";
}

void TestCommon::numericEdit_format()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(NumericEdit::format(value), text);
}

void TestCommon::numericEdit_amountsExactToTheTenThousandthUpToTheCap()
{
    // Typed as a user types them, between 5e11 and the cap, where a double no longer holds the
    // fourth decimal: each amount is the typed digits exactly, and shows again as typed.
    NumericEdit edit;
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QRandomGenerator random(20261213);
    for (int i = 0; i < 300; ++i) {
        const qint64 scaled = qint64(5e15) + qint64(random.bounded(quint64(5e15)));
        const QString typed = Money::toText(scaled);
        edit.setFocus();
        edit.selectAll();
        QTest::keyClicks(&edit, typed);
        QCOMPARE(edit.amount(), std::optional<qint64>(scaled));
        edit.clearFocus();
        edit.setFocus();
        QCOMPARE(edit.text(), typed);
    }
    // Negative in either way, the cap itself, past the cap, and the rounding of a fifth decimal.
    const QList<QPair<QString, std::optional<qint64>>> cases = {
        {"-999999999999.9999", -9999999999999999LL}, {"(1,000.0001)", -10000001LL},
        {"1000000000000", 10000000000000000LL},      {"1000000000000.0001", std::nullopt},
        {"0.00005", 1LL},                             {"12,345.6", 123456000LL},
    };
    for (const auto& [typed, expected] : cases) {
        edit.selectAll();
        QTest::keyClicks(&edit, typed);
        QVERIFY2(edit.amount() == expected, qPrintable(typed));
    }
}

void TestCommon::numericEdit_keepsTypedDecimalsBehindDisplay()
{
    NumericEdit edit;
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.setFocus();
    edit.selectAll();
    QTest::keyClicks(&edit, "1234.5678");
    QCOMPARE(edit.value(), 1234.5678);
    edit.clearFocus();
    QCOMPARE(edit.text(), QString("1,234.57"));
    QCOMPARE(edit.value(), 1234.5678);
    edit.setValue(-3);
    QCOMPARE(edit.text(), QString("(3.00)"));
    QVERIFY(edit.isValid());
}

void TestCommon::grid_countsRowsFromHeaderAndKeepsHiddenCells()
{
    StrGrid g;
    g.setColCount(3);
    g.setRowCountAll(3);
    g.setCell(0, 0, "序号");
    g.setCell(2, 0, "ID");
    g.setCell(0, 1, "1");
    g.setCell(2, 2, "42");
    g.setColHidden(2, true);
    g.setCellColor(1, 2, Qt::red);
    QCOMPARE(g.cell(0, 0), QString("序号"));
    QCOMPARE(g.cell(0, 1), QString("1"));
    QCOMPARE(g.cell(2, 2), QString("42"));
    QCOMPARE(g.cell(1, 1), QString());
    QCOMPARE(g.cell(5, 5), QString());
    QCOMPARE(g.cellColor(1, 2), QColor(Qt::red));
    QVERIFY(g.colHidden(2));
    QCOMPARE(g.currentDataRow(), 0);
    g.selectDataRow(2);
    QCOMPARE(g.currentDataRow(), 2);
    g.clearData();
    QCOMPARE(g.rowCountAll(), 1);
    QCOMPARE(g.cell(2, 0), QString("ID"));
}

void TestCommon::fileChooser_columnsInChineseWhateverTheSystemLocale()
{
    // The program's locale is Chinese (as at start-up); the system's stays what the session says.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    // Qt's own chooser, really shown; the test's stand-in is put back afterwards.
    ChooserAnswer putBackAfterwards{QString()};
    FileChooser::setHandler({});
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir("子文件夹"));
    QFile file(folder.path() + "/收入表.xls");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(5000, 'x'));
    file.close();
    const QDateTime stamp(QDate(2026, 12, 13), QTime(6, 50, 21));
    QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(stamp, QFileDevice::FileModificationTime));
    file.close();

    QStringList folderRow, fileRow;
    bool fitted = true;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto* details = dialog->findChild<QTreeView*>("treeView");
        QAbstractItemModel* shown = details->model();
        QTRY_COMPARE(shown->rowCount(details->rootIndex()), 2);
        for (int row = 0; row < 2; ++row) {
            QStringList cells;
            for (int column = 0; column < 4; ++column)
                cells << shown->index(row, column, details->rootIndex()).data().toString();
            (cells[0] == "子文件夹" ? folderRow : fileRow) = cells;
            // Every column wide enough for its text.
            for (int column = 1; column < 4; ++column)
                fitted =
                    fitted && details->columnWidth(column) >= details->fontMetrics().horizontalAdvance(cells[column]);
        }
        dialog->reject();
    });
    FileChooser::openFile(nullptr, "选择", "全部 (*)", folder.path());
    QCOMPARE(folderRow.value(2), QString("文件夹"));
    QCOMPARE(fileRow.value(1), QLocale().formattedDataSize(5000));
    QCOMPARE(fileRow.value(3), QString("2026-12-13 06:50"));
    QVERIFY(fitted);
}

void TestCommon::fileChooser_addsDefaultSuffixAndPassesCancel()
{
    TempProgramFolder folder;
    ChooserAnswer chooser("/tmp/收入");
    QCOMPARE(FileChooser::saveFile(nullptr, "请输入要保存的文件名", "*.xls", "xls"), QString("/tmp/收入.xls"));
    // The first chooser of a run opens in the program folder, the next where the last file went.
    QCOMPARE(chooser.asked[0].folder, folder.path());
    QVERIFY(chooser.asked.last().save);
    QCOMPARE(chooser.asked.last().title, QString("请输入要保存的文件名"));
    chooser.answer = "/tmp/a.xls";
    QCOMPARE(FileChooser::saveFile(nullptr, "t", "*.xls", "xls"), QString("/tmp/a.xls"));
    QCOMPARE(chooser.asked[1].folder, QString("/tmp"));
    chooser.answer.clear();
    QCOMPARE(FileChooser::saveFile(nullptr, "t", "*.xls", "xls"), QString());
}

void TestCommon::styleSheet_missingFileWarnsAndKeepsDefaultLook()
{
    MsgRecorder boxes;
    qApp->setStyleSheet(QString());
    QVERIFY(!StyleSheet::apply("/nonexistent/look.qss"));
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].icon, QMessageBox::Warning);
    QVERIFY(qApp->styleSheet().isEmpty());
    QVERIFY(StyleSheet::apply());
    QVERIFY(qApp->styleSheet().contains("tb1"));
    QCOMPARE(boxes.seen.size(), 1);
}

void TestCommon::clock_canBePinnedAndReleased()
{
    // A pinned clock drives what screens show, and stays put while time passes.
    Clock::set(QDate(2024, 2, 29));
    std::unique_ptr<QDateEdit> edit(Controls::dateEdit(nullptr, "d"));
    QCOMPARE(edit->text(), QString("2024-02-29"));
    const QDateTime pinned = Clock::now();
    QTest::qWait(30);
    QCOMPARE(Clock::now(), pinned);
    QCOMPARE(pinned, QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    // Released, it follows the system's time again.
    Clock::reset();
    const QDateTime first = Clock::now();
    QTest::qWait(30);
    QVERIFY(Clock::now() > first);
    QVERIFY(qAbs(Clock::now().msecsTo(QDateTime::currentDateTime())) < 1000);
    std::unique_ptr<QDateEdit> later(Controls::dateEdit(nullptr, "d"));
    QCOMPARE(later->date(), QDate::currentDate());
}

void TestCommon::dates_areYearMonthDay()
{
    QCOMPARE(Dates::toText(QDate(2026, 3, 5)), QString("2026-03-05"));
    QCOMPARE(Dates::fromText(" 2026-03-05 "), QDate(2026, 3, 5));
    QVERIFY(!Dates::fromText("2026/3/5").isValid());
    QCOMPARE(Dates::toText(QDate()), QString());
    // A stored date is read by its digits' places: exactly "yyyy-mm-dd", a real day, nothing else.
    QCOMPARE(Dates::fromStored("2026-03-05"), QDate(2026, 3, 5));
    QCOMPARE(Dates::fromStored("0999-12-31"), QDate(999, 12, 31));
    QCOMPARE(Dates::fromStored("2024-02-29"), QDate(2024, 2, 29));
    for (const char* bad : {"", "2026-03-5", " 2026-03-05", "2026-03-05 ", "2026/03/05", "2026-03-0x", "x026-03-05",
                            "20a6-03-05", "2026-0:-05", "2026-13-05", "2026-02-30", "2026-00-10", "0000-01-01"})
        QVERIFY2(!Dates::fromStored(bad).isValid(), bad);
}

void TestCommon::msgBox_wideEnoughForItsWholeTitle()
{
    QApplication::setApplicationDisplayName("Quillet");
    for (const QString& caption : {QString("Quillet"), QString("提示"), QString("删除确认")}) {
        const std::unique_ptr<QMessageBox> box =
            MsgBox::makeBox({nullptr, caption, "好", QMessageBox::NoIcon, QMessageBox::Ok});
        box->adjustSize();
        const QString shown = caption == "Quillet" ? caption : caption + " — Quillet";
        // The title, the window's icon and its close, maximise and minimise buttons.
        QVERIFY2(box->width() >= box->fontMetrics().horizontalAdvance(shown) + 4 * 16, qPrintable(caption));
    }
}

void TestCommon::msgBox_longTextCentredOnOwner()
{
    QWidget owner;
    owner.setGeometry(100, 100, 865, 518);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    // A short text, and a long one that the box only lays out as it is shown.
    for (const QString& text :
         {QString("好"), QString("发现新版本 V1.02（2026-12-01），你现在使用的是 V1.01。\n\n") +
                             QString("这一版改进了导出、备份和提醒，修正了许多小问题。").repeated(6) +
                             QString("\n\n现在下载并安装吗？安装完成后程序会自动重新启动。")}) {
        const std::unique_ptr<QMessageBox> box =
            MsgBox::makeBox({&owner, "软件升级", text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No});
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QApplication::processEvents();
        const QPoint off = box->frameGeometry().center() - owner.frameGeometry().center();
        // Across to the pixel; down within half a window manager's title bar, which Qt learns of
        // only once the box is up.
        const int titleBar = box->frameGeometry().height() - box->height();
        QVERIFY2(
            qAbs(off.x()) <= 2 && qAbs(off.y()) <= 2 + titleBar / 2,
            qPrintable(
                QString("%1 px across, %2 px down for a %3 px wide box").arg(off.x()).arg(off.y()).arg(box->width())));
    }
}

void TestCommon::keyboard_enterPressesFocusedButtonElseDefault_escCloses()
{
    QDialog dialog;
    auto* name = new QLineEdit(&dialog);
    auto* note = new QPlainTextEdit(&dialog);
    auto* save = Controls::button(&dialog, "save", "确定增加");
    auto* close = Controls::button(&dialog, "close", "关闭");
    auto* layout = new QVBoxLayout(&dialog);
    for (QWidget* w : {static_cast<QWidget*>(name), static_cast<QWidget*>(note), static_cast<QWidget*>(save),
                       static_cast<QWidget*>(close)})
        layout->addWidget(w);
    Forms::keyboard(&dialog, save);
    int saves = 0;
    int closes = 0;
    QObject::connect(save, &QToolButton::clicked, [&] { ++saves; });
    QObject::connect(close, &QToolButton::clicked, [&] { ++closes; });
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(saves, 1);
    note->setFocus();
    QTest::keyClick(note, Qt::Key_Return);
    QCOMPARE(saves, 1); // a note takes its line break
    QCOMPARE(note->toPlainText(), QString("\n"));
    close->setFocus();
    QTest::keyClick(close, Qt::Key_Enter);
    QCOMPARE(closes, 1);
    QCOMPARE(saves, 1);
    // Tab walks the controls in order.
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), note);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
}

void TestCommon::grid_tabLeavesTheGrid()
{
    QWidget window;
    auto* grid = new StrGrid(&window, "g", {"序号", "名称", "金额"}, {64, 80, 80});
    grid->setRowCountAll(4);
    auto* after = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(grid);
    layout->addWidget(after);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    grid->setFocus();
    grid->setCurrentCell(0, 1);
    QTest::keyClick(grid, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), after);
}

void TestCommon::desktopStyle_toolbarArrowsWithoutImagePlugins()
{
    // A toolbar asks the style for its arrows as it is made: with the program's style they come
    // without loading the image-format plug-ins (gif, ico, jpeg, svg) into the start.
    StyleSheet::useDesktopStyle();
    QToolBar bar;
    for (const auto which : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        const QIcon arrows = bar.style()->standardIcon(which, nullptr, &bar);
        QCOMPARE(arrows.availableSizes().size(), 3);
        QVERIFY(!arrows.pixmap(16).isNull());
    }
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QVERIFY2(!maps.readAll().contains("/imageformats/"), "an image-format plug-in was loaded");
}

void TestCommon::renderedPictures_areTheirSvgDrawn()
{
    // The pictures a start shows are stored as their pixels: each must be, pixel for pixel, its SVG
    // drawn at its size (a header, row or byte-order slip shows at once), and a PNG still reads.
    const struct
    {
        const char* stored;
        const char* svg;
        QSize size;
    } pictures[] = {
        {":/pictures/start.pix", ":/pictures/start.svg", {865, 456}},
        {":/pictures/splash.pix", ":/pictures/splash.svg", {473, 284}},
        {":/icons/home.pix", ":/icons/home.svg", {24, 24}},
        {":/icons/quillet-16.pix", ":/icons/quillet.svg", {16, 16}},
        {":/pictures/splash@2x.png", ":/pictures/splash.svg", {946, 568}},
    };
    for (const auto& p : pictures) {
        QImage drawn(p.size, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer(QString::fromLatin1(p.svg)).render(&painter);
        painter.end();
        const QPixmap stored = Controls::renderedPixmap(QString::fromLatin1(p.stored));
        QCOMPARE(stored.size(), p.size);
        QCOMPARE(stored.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), drawn);
        // Read again after the memory it was read from was let go: the same pixels.
        QCOMPARE(Controls::renderedPixmap(QString::fromLatin1(p.stored)).toImage(), stored.toImage());
    }
    // Toolbar icons come at their size, sharp forms only for sharp screens.
    const QIcon icon = Controls::renderedIcon(QStringLiteral(":/icons/home"));
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(24, 24)});
    QTest::ignoreMessage(QtWarningMsg, ":/pictures/none.pix: not a picture drawn for this program");
    QVERIFY(Controls::renderedPixmap(QStringLiteral(":/pictures/none.pix")).isNull());
}

void TestCommon::longTask_saysWhatTheWorkDid_data()
{
    QTest::addColumn<QString>("work");
    // Stops when asked: stopped.
    QTest::newRow("stops") << "stops";
    // Asked, but runs to its end all the same: done, never called stopped.
    QTest::newRow("runs on") << "runs on";
    // Asked, then fails: the failure is raised, never hidden by the press.
    QTest::newRow("fails") << "fails";
    // Past its last moment to stop: 取消 is gone and cannot be pressed.
    QTest::newRow("finishing") << "finishing";
}

void TestCommon::longTask_saysWhatTheWorkDid()
{
    QFETCH(QString, work);
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    CancelPresser presser(50);
    bool shownAfterPress = true;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The window stays up, whatever was pressed, until the work has ended.
        if (presser.pressed && !(LongTask::progress() && LongTask::progress()->isVisible()))
            shownAfterPress = false;
    });
    watch.start();
    std::atomic_int reported{0};
    // Each work waits for the press a bounded number of turns (a minute at most).
    const auto waitForPress = [](const LongTask::Work& w) {
        for (int i = 0; i < 6000 && !w.cancelled(); ++i)
            QThread::msleep(10);
    };
    const auto run = [&] {
        return LongTask::runStoppable(&owner, "work", [&](const LongTask::Work& w) {
            w.progress(1, 4);
            ++reported;
            if (work == "finishing") {
                w.finishing();
                for (int i = 0; i < 80; ++i)
                    QThread::msleep(10);
                return true;
            }
            waitForPress(w);
            if (work == "stops")
                return false;
            // Some more work after the press, the window still up.
            for (int i = 0; i < 30; ++i)
                QThread::msleep(10);
            if (work == "fails")
                throw StoreError("磁盘空间已满");
            return true;
        });
    };
    if (work == "fails") {
        QVERIFY_THROWS_EXCEPTION(StoreError, (void)run());
        QVERIFY(presser.pressed);
    } else {
        const LongTask::Outcome outcome = run();
        QCOMPARE(outcome, work == "stops" ? LongTask::Outcome::Stopped : LongTask::Outcome::Done);
        QCOMPARE(presser.pressed, work != "finishing");
    }
    QVERIFY(presser.sawWindow);
    QCOMPARE(reported.load(), 1);
    QVERIFY(shownAfterPress);
    QVERIFY(!LongTask::progress());
}

void TestCommon::longTask_withoutCancel_escAndCloseLeaveItRunning()
{
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    CancelPresser presser(0);
    bool escTried = false;
    bool stillUp = false;
    QTimer keys;
    keys.setInterval(20);
    QObject::connect(&keys, &QTimer::timeout, [&] {
        QProgressDialog* window = LongTask::progress();
        if (!window || !window->isVisible() || escTried)
            return;
        escTried = true;
        QTest::keyClick(window, Qt::Key_Escape);
        window->close();
        stillUp = window->isVisible();
    });
    keys.start();
    int turns = 0;
    LongTask::runToEnd(&owner, "work", [&](const LongTask::Work&) {
        for (; turns < 100; ++turns)
            QThread::msleep(10);
    });
    QCOMPARE(turns, 100);
    QVERIFY(presser.sawWindow);
    QVERIFY(!presser.sawCancel);
    QVERIFY(!presser.pressed);
    QVERIFY(escTried);
    QVERIFY(stillUp);
}

QTEST_MAIN(TestCommon)
#include "tst_common.moc"

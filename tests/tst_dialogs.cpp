// The background picture (bg.dat, its dialog, its reading at start-up), the information dialogs
// and the help window.
#include "core/util/BackgroundSetting.h"
#include "core/util/mylib.h"
#include "gui/shell/StartPage.h"
#include "gui/shell/Unit1.h"
#include "gui/shell/dialogs/Help.h"
#include "gui/modules/help/HelpView.h"
#include "gui/shell/dialogs/Unit14.h"
#include "gui/shell/dialogs/Unit4.h"
#include "gui/shell/dialogs/Unit5.h"
#include "gui/shell/dialogs/Unit6.h"
#include "gui/widgets/FileChooser.h"
#include "gui/widgets/Modal.h"
#include "gui/widgets/MsgBox.h"
#include "gui/widgets/WebPane.h"
#include "gui/widgets/LongTask.h"
#include "support/Seams.h"

#include "QuilletConfig.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QGroupBox>
#include <QHelpContentModel>
#include <QHelpEngine>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>
#include <QtEndian>
#include <QWindow>
#include <QThread>
#include <QtTest>
#include <unistd.h>

namespace {
// Returns an empty array when the file cannot be opened, so a missing file compares as empty here
// rather than failing inside the helper.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the parent folders first. A failed QVERIFY returns only from this helper, so the calling
// test carries on, already marked failed.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A small picture of one colour.
QString picture(const QString& folder, const QString& name, const QColor& colour)
{
    // An 8×6 picture filled with one colour. QImage::save picks the format from the name's suffix,
    // and the path is returned whether or not the save worked.
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = folder + name;
    image.save(path);
    return path;
}
} // namespace

// Tests of the background-picture record and its dialog, of start-up reading that record, of the
// information dialogs, of the placement of dialogs and of the help window; init and cleanup give
// each test its own program folder and message recorder.
class TestDialogs : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void bgdat_layoutOfEachSave_data();
    void bgdat_layoutOfEachSave();
    void bgdat_savingTwiceKeepsOneRecord();
    void dialog_textsRefusalsAndChooser();
    void saveChooser_replacingAFileAsksFirst();
    void dialogsAndBoxes_openCentredOnTheirOwner();
    void dialog_unwritableFolder_reportsAndLeavesNothing();
    void startUp_eachKindOfSetting_data();
    void startUp_eachKindOfSetting();
    void infoDialogs_textsAndWhatTheirClicksOpen();
    void commands_openTheirDialogsAndTheWebsite();
    void help_opensAtItsFirstTopicAndFindsAPage();
    void help_missing_nothingHappens();
    void help_readOnlyProgramFolder_readsACopyInTheUsersFolder();

private:
    // Made in init and deleted in cleanup, so bgdat() and save() may only be used inside a test.
    TempProgramFolder* m_folder = nullptr;
    // Records the message boxes of one test: the tests read texts() and seen, whose entries carry
    // caption, text and icon.
    MsgRecorder* m_boxes = nullptr;
    // Where bg.dat lies for this test's program folder, worked out by BackgroundSetting from the
    // folder path.
    QString bgdat() const { return BackgroundSetting::filePath(m_folder->path()); }
    // Saves through the dialog: the path typed into fe1, the check box as given.
    void save(const QString& path, bool useDefault);
};

// Runs before each test function and before each data row, so every row starts with an empty
// folder and no recorded boxes.
void TestDialogs::init()
{
    m_folder = new TempProgramFolder;
    m_boxes = new MsgRecorder;
}

// Deletes in the reverse order of init.
void TestDialogs::cleanup()
{
    delete m_boxes;
    delete m_folder;
}

// A new TForm14 for each call, so no dialog state carries from one save to the next; only the file
// on disk does. SpeedButton2 is the button labelled 保存设定.
void TestDialogs::save(const QString& path, bool useDefault)
{
    TForm14 d;
    d.fe1->setText(path);
    d.ck1->setChecked(useDefault);
    userClick(d.SpeedButton2);
}

// One row per kind of save: the text typed, the check box, the path bytes expected in the record
// and the 32-bit flag expected at byte 256. With the check box set, no path is stored and the flag
// is 1.
void TestDialogs::bgdat_layoutOfEachSave_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("useDefault");
    QTest::addColumn<QByteArray>("storedPath");
    QTest::addColumn<qint32>("flag");
    QTest::newRow("check box set") << "/home/用户/图片/a.png" << true << QByteArray() << 1;
    // The spaces around the typed path are not stored.
    QTest::newRow("a path") << " /home/用户/图片/a.png " << false << QString("/home/用户/图片/a.png").toUtf8() << 0;
    // 100 CJK characters are 300 bytes in UTF-8: 84 of them fill 252 bytes exactly.
    QTest::newRow("300 bytes cut") << QString(100, QChar(0x56fe)) << false << QString(84, QChar(0x56fe)).toUtf8() << 0;
    // With one byte in front, the 84th character would end at byte 253: only 83 fit.
    QTest::newRow("cut between characters")
        << "x" + QString(100, QChar(0x56fe)) << false << ("x" + QString(83, QChar(0x56fe))).toUtf8() << 0;
    // Each emoji is 4 bytes in UTF-8, so 70 of them are 280 bytes; 63 × 4 = 252 fill the room
    // exactly, and a 64th would be cut through.
    QTest::newRow("emoji pairs") << QString::fromUcs4(U"😀").repeated(70) << false
                                 << QString::fromUcs4(U"😀").repeated(63).toUtf8() << 0;
}

// Checks the 260-byte record: byte 0 holds the path's byte length, bytes 1 onward hold the path,
// zeros follow it up to byte 252, and bytes 256 to 259 hold the flag.
void TestDialogs::bgdat_layoutOfEachSave()
{
    QFETCH(QString, path);
    QFETCH(bool, useDefault);
    QFETCH(QByteArray, storedPath);
    QFETCH(qint32, flag);
    save(path, useDefault);
    // Exactly one box, the confirmation, and no error.
    QCOMPARE(m_boxes->texts(), QStringList{"保存完毕"});
    const QByteArray record = readFile(bgdat());
    QCOMPARE(record.size(), 260);
    // QByteArray gives a signed char, so the length byte is read through quint8; otherwise a
    // length such as 252 would come out negative.
    QCOMPARE(int(quint8(record[0])), int(storedPath.size()));
    QCOMPARE(record.mid(1, storedPath.size()), storedPath);
    // Checks the zero padding from the path's end through byte 252. With a 252-byte path this is
    // an empty comparison; bytes 253 to 255 are not checked.
    QCOMPARE(record.mid(1 + storedPath.size(), 252 - storedPath.size()), QByteArray(252 - storedPath.size(), '\0'));
    // The flag is read as little-endian from the last four bytes.
    QCOMPARE(qFromLittleEndian<qint32>(record.constData() + 256), flag);
}

// A 200-character path and then a short one: the file stays one 260-byte record, and the first
// path leaves nothing that picture() would read back.
void TestDialogs::bgdat_savingTwiceKeepsOneRecord()
{
    save("/a/very/long/" + QString(200, 'x') + ".png", false);
    save("/b.png", false);
    const QByteArray record = readFile(bgdat());
    QCOMPARE(record.size(), 260);
    QCOMPARE(BackgroundSetting::picture(record), QString("/b.png"));
}

// Each modal window (two dialogs, a notice box, the file chooser and the progress window of long
// work) must open with its centre within a pixel of its owner's centre.
void TestDialogs::dialogsAndBoxes_openCentredOnTheirOwner()
{
    // Frames are the window manager's: seen only in the desktop of the tst_dialogs_x11 run.
    if (QGuiApplication::platformName() != "xcb")
        QSKIP("needs a window manager (the tst_dialogs_x11 run)");
    // Held for the whole test, so that the dialogs and boxes below really show and the timer can
    // see them.
    RealDialogs real;
    QWidget owner;
    owner.resize(865, 539);
    owner.move(120, 90);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QStringList offsets;
    // What the window shows, looked at once it is on the screen and has kept its place for a
    // moment, then closed with Esc.
    QTimer look;
    QPoint last;
    int still = 0;
    // Runs every 200 ms. It acts only on a modal widget whose window is exposed, and it waits
    // until three readings in a row match the one before, so that a window still being placed by
    // the window manager is not measured.
    connect(&look, &QTimer::timeout, this, [&] {
        QWidget* shown = QApplication::activeModalWidget();
        if (!shown || !shown->windowHandle() || !shown->windowHandle()->isExposed())
            return;
        // The offset between the two centres; (0,0) means centred exactly.
        const QPoint off = shown->geometry().center() - owner.geometry().center();
        still = off == last ? still + 1 : 0;
        last = off;
        if (still < 3)
            return;
        offsets << QString("%1,%2").arg(off.x()).arg(off.y());
        // Never shown smaller than it asks to be.
        if (shown->width() < shown->sizeHint().width() || shown->height() < shown->sizeHint().height())
            offsets << QString("%1 smaller than its hint").arg(shown->metaObject()->className());
        // Reset, so that the next window starts its own count from nothing.
        still = 0;
        last = QPoint();
        // Esc closes each window in turn: it rejects a dialog, dismisses the notice, cancels the
        // chooser and stops the long work. Without it, Modal::exec and the calls after it would
        // block.
        QTest::keyClick(shown, Qt::Key_Escape);
    });
    look.start(200);
    // Two sizes, a small dialog and a large one, both owned by the same window.
    for (const QSize size : {QSize(300, 120), QSize(640, 420)}) {
        QDialog dialog(&owner);
        dialog.resize(size);
        Modal::exec(&dialog);
    }
    MsgBox::notice(&owner, "一段说明文字，让提示框有一定的宽度。");
    // The file chooser and the progress window of long work are placed by the same rule.
    {
        RealChooser chooser;
        // Cancelled with Esc, the chooser returns no file.
        QVERIFY(FileChooser::openFile(&owner, "请选择文件:", "*.csv").isEmpty());
    }
    // Left alone, this work would run for 1500 × 20 ms = 30 s. Esc on its progress window cancels
    // it, the loop sees cancelled(), and the outcome is Stopped.
    const LongTask::Outcome ran = LongTask::runStoppable(&owner, "正在工作……", [](const LongTask::Work& work) {
        for (int i = 0; i < 1500 && !work.cancelled(); ++i)
            QThread::msleep(20);
        return !work.cancelled();
    });
    QCOMPARE(ran, LongTask::Outcome::Stopped);
    // Five readings: the two dialogs, the notice, the chooser and the progress window.
    QCOMPARE(offsets.size(), 5);
    for (const QString& off : offsets) {
        const QStringList xy = off.split(',');
        // A pixel either way is allowed on each axis, for halves lost when the two sizes differ by
        // an odd number.
        QVERIFY2(qAbs(xy[0].toInt()) <= 1 && qAbs(xy[1].toInt()) <= 1, qPrintable(offsets.join(" ")));
    }
}

// Drives the real file chooser: typing the name of an existing file and pressing Enter must ask
// before replacing it, and only a Yes ends the choice.
void TestDialogs::saveChooser_replacingAFileAsksFirst()
{
    QTemporaryDir dir;
    QFile existing(dir.filePath("income.xls"));
    // The file that is already there, 3 bytes long.
    QVERIFY(existing.open(QIODevice::WriteOnly) && existing.write("old") == 3);
    existing.close();
    RealChooser real;
    MsgRecorder boxes;
    // The recorder gives these answers in order: No to the first question, Yes to the second.
    boxes.answers = {QMessageBox::No, QMessageBox::Yes};
    // The user types the name of the file that is there and presses Enter, in the real chooser.
    int presses = 0;
    QTimer user;
    // Every 300 ms it looks for the widget chooser's name field, object name "fileNameEdit". It
    // types the name only when the field holds something else, then presses Return; after a No the
    // chooser stays open, so the next tick presses again.
    connect(&user, &QTimer::timeout, this, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* name = chooser ? chooser->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        if (!name || !chooser->isVisible())
            return;
        if (name->text() != "income.xls") {
            name->selectAll();
            QTest::keyClicks(name, "income.xls");
        }
        QTest::keyClick(name, Qt::Key_Return);
        ++presses;
    });
    user.start(300);
    QWidget owner;
    owner.show();
    const QString chosen =
        FileChooser::saveFile(&owner, "导出", "Excel 97-2003 工作簿 (*.xls)", "xls", dir.path());
    // Stopped once saveFile has returned, so that no later tick types into another window.
    user.stop();
    // Asked first, answered No: the chooser stays; asked again, answered Yes: that file is chosen.
    QCOMPARE(presses, 2);
    QCOMPARE(boxes.seen.size(), 2);
    QCOMPARE(boxes.seen[0].caption, QString("文件已存在"));
    QCOMPARE(boxes.seen[0].text, QString("“income.xls”已经存在。\n要替换它吗？"));
    QCOMPARE(boxes.seen[0].icon, QMessageBox::Question);
    // Compared as canonical paths, so that a temporary folder reached through a symbolic link
    // still matches.
    QCOMPARE(QFileInfo(chosen).canonicalFilePath(), QFileInfo(dir.filePath("income.xls")).canonicalFilePath());
}

// The background dialog's texts, size and stay-on-top flag. Saving without a path is refused, and
// the chooser button sets fe1 from what is chosen.
void TestDialogs::dialog_textsRefusalsAndChooser()
{
    TForm14 d;
    QCOMPARE(d.windowTitle(), QString("背景图片更换"));
    QCOMPARE(d.size(), QSize(533, 96));
    QVERIFY(d.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(d.Label1->text(), QString("背景图片路径:"));
    QCOMPARE(d.ck1->text(), QString("使用系统默认图片"));
    QCOMPARE(d.SpeedButton1->text(), QString("选择图片"));
    QCOMPARE(d.SpeedButton2->text(), QString("保存设定"));
    // Opens empty, whatever is stored.
    QVERIFY(d.fe1->text().isEmpty());
    QVERIFY(!d.ck1->isChecked());

    // A path of spaces only counts as none: a box is shown and no bg.dat is written.
    d.fe1->setText("   ");
    userClick(d.SpeedButton2);
    QCOMPARE(m_boxes->texts(), QStringList{"尚未选定任何背景图片"});
    QVERIFY(!QFileInfo::exists(bgdat()));

    ChooserAnswer chooser{QString()}; // a cancel right away empties fe1
    d.fe1->setText("typed by hand");
    // The first request to the chooser is recorded in asked[0], and its title, start folder, kind
    // and filter are checked below.
    userClick(d.SpeedButton1);
    QVERIFY(d.fe1->text().isEmpty());
    QCOMPARE(chooser.asked[0].title, QString("请选择一幅背景图片:"));
    // The chooser starts in 背景图片/ under the program folder, with its trailing slash.
    QCOMPARE(chooser.asked[0].folder, m_folder->path() + "背景图片/");
    QVERIFY(!chooser.asked[0].save);
    QVERIFY(chooser.asked[0].filter.contains("*.png") && chooser.asked[0].filter.contains("*.jpg"));
    chooser.answer = "/pictures/one.png";
    // The answer chosen is put into fe1 as it is.
    userClick(d.SpeedButton1);
    QCOMPARE(d.fe1->text(), QString("/pictures/one.png"));
    chooser.answer.clear(); // a later cancel keeps the name chosen last
    userClick(d.SpeedButton1);
    QCOMPARE(d.fe1->text(), QString("/pictures/one.png"));
}

// Saving where bg.dat cannot be written, in two ways: its folder is blocked by a file, and
// bg.dat's own place is taken by a folder. Each time one critical box is shown and nothing is left
// behind.
void TestDialogs::dialog_unwritableFolder_reportsAndLeavesNothing()
{
    // A file where the folder "系统数据" should be: neither the folder nor bg.dat can be made.
    writeFile(m_folder->path() + "系统数据", "in the way");
    save("/pictures/one.png", false);
    // One box, and it names bg.dat.
    QCOMPARE(m_boxes->seen.size(), 1);
    QCOMPARE(m_boxes->seen[0].icon, QMessageBox::Critical);
    QVERIFY2(m_boxes->seen[0].text.contains("bg.dat"), qPrintable(m_boxes->seen[0].text));
    // The file that was in the way keeps its contents.
    QCOMPARE(readFile(m_folder->path() + "系统数据"), QByteArray("in the way"));
    // A record that cannot replace what stands at its place (here a folder named bg.dat): reported,
    // and nothing is left half-written beside it.
    QFile::remove(m_folder->path() + "系统数据");
    // mkpath makes both 系统数据 and a folder named bg.dat inside it.
    QVERIFY(QDir().mkpath(bgdat()));
    m_boxes->seen.clear();
    save("/pictures/two.png", false);
    QCOMPARE(m_boxes->seen.size(), 1);
    QCOMPARE(m_boxes->seen[0].icon, QMessageBox::Critical);
    QVERIFY(QFileInfo(bgdat()).isDir());
    // Hidden entries are listed too, so a leftover temporary file would show here; only the folder
    // named bg.dat may remain.
    QCOMPARE(QDir(m_folder->path() + "系统数据").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"bg.dat"});
}

// Seven kinds of stored setting. The chosen picture is shown only for a good record, pointing to a
// picture that exists and reads.
void TestDialogs::startUp_eachKindOfSetting_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("chosenShown");
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("use default") << "default" << false;
    QTest::newRow("a good picture") << "good" << true;
    QTest::newRow("a picture gone") << "gone" << false;
    QTest::newRow("a damaged picture") << "damaged" << false;
    QTest::newRow("a short file") << "short" << false;
    QTest::newRow("length byte 255") << "255" << false;
}

// Writes one kind of bg.dat, then builds the main window and checks which background it shows,
// both on its own and under the welcome page.
void TestDialogs::startUp_eachKindOfSetting()
{
    QFETCH(QString, kind);
    QFETCH(bool, chosenShown);
    const QString good = picture(m_folder->path(), "红色.png", Qt::red);
    const QString damaged = m_folder->path() + "damaged.png";
    // A file with a .png name that holds no readable picture, since the row for it expects nothing
    // shown.
    writeFile(damaged, QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(40, 'x'));
    // "default" stores a good path but sets the flag, so the flag wins; "short" is one byte short
    // of 260; "255" claims more path bytes than the 252 the record holds. All of these show
    // nothing chosen.
    if (kind == "default")
        writeFile(bgdat(), BackgroundSetting::encode(good, true));
    else if (kind == "good")
        writeFile(bgdat(), BackgroundSetting::encode(good, false));
    else if (kind == "gone")
        writeFile(bgdat(), BackgroundSetting::encode(m_folder->path() + "gone.png", false));
    else if (kind == "damaged")
        writeFile(bgdat(), BackgroundSetting::encode(damaged, false));
    else if (kind == "short")
        writeFile(bgdat(), BackgroundSetting::encode(good, false).left(259));
    else if (kind == "255") {
        QByteArray record = BackgroundSetting::encode(good, false);
        record[0] = char(255);
        writeFile(bgdat(), record);
    }
    // Rejects at once any modal dialog that the main window opens while it starts, so building
    // TForm1 does not block.
    ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
    TForm1 w;
    // background() is empty unless the stored picture was taken.
    QCOMPARE(w.mts1->background(), chosenShown ? good : QString());
    const QImage shown = w.mts1->Image1->pixmap().toImage();
    // The top-left pixel is red only when the chosen picture is drawn.
    QCOMPARE(shown.pixelColor(0, 0) == QColor(Qt::red), chosenShown);
    QVERIFY(w.mts1->Image1->hasScaledContents());
    // The welcome page, which the user sees, lies over the same picture.
    QVERIFY(w.adweb->url().toLocalFile().endsWith("wel.htm"));
    // The welcome page gets the same picture as its backdrop.
    QCOMPARE(w.adweb->backdrop().toImage(), w.mts1->Image1->pixmap().toImage());
    if (chosenShown) {
        // Drawn under the page: its own ground gives way where the page has nothing to show.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The point near the bottom-left corner, at (3, height − 4), must show the picture's red
        // through the page's viewport.
        QWidget* view = w.adweb->findChild<QTextBrowser*>("plain")->viewport();
        const QImage drawn = view->grab().toImage();
        QCOMPARE(drawn.pixelColor(3, drawn.height() - 4), QColor(Qt::red));
    }
    // No kind of bad record, damaged picture included, raises a box.
    QVERIFY(m_boxes->seen.isEmpty()); // silently
}

// The about, group and sponsor dialogs: their titles, sizes and texts, and which clicks open which
// addresses.
void TestDialogs::infoDialogs_textsAndWhatTheirClicksOpen()
{
    // Records the addresses asked to be opened, in order.
    UrlRecorder urls;
    TForm6 about;
    QCOMPARE(about.windowTitle(), QString("关于本软件"));
    QCOMPARE(about.size(), QSize(417, 312));
    QVERIFY(about.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(about.Image1->size(), QSize(417, 225));
    QCOMPARE(about.RzLabel1->text(), QString("Quillet"));
    QCOMPARE(about.RzLabel1->font().pixelSize(), 24);
    QVERIFY(about.RzLabel1->graphicsEffect());
    QVERIFY(!about.Label1->text().isEmpty());
    QCOMPARE(about.Label2->text(), QString(QUILLET_WEBSITE_URL));
    QCOMPARE(about.Label2->cursor().shape(), Qt::PointingHandCursor);
    // A click on the website label opens the website, and SpeedButton1 opens the shop, in that
    // order.
    QTest::mouseClick(about.Label2, Qt::LeftButton);
    userClick(about.SpeedButton1);
    QCOMPARE(urls.opened, (QList<QUrl>{QUrl(QUILLET_WEBSITE_URL), QUrl(QUILLET_SHOP_URL)}));
    for (const QUrl& url : urls.opened)
        QVERIFY(url.host().endsWith(".example"));

    TForm4 group;
    QCOMPARE(group.windowTitle(), QString("互助QQ群"));
    QCOMPARE(group.size(), QSize(671, 337));
    QCOMPARE(group.Image1->width(), 249);
    QCOMPARE(group.GroupBox1->title(), QString("欢迎加入我们的QQ群"));
    QVERIFY(group.Label1->text().contains(QUILLET_QQ_GROUP));
    QCOMPARE(group.Image2->cursor().shape(), Qt::PointingHandCursor);
    // A click on the group picture opens no address; it shows a box with instructions.
    QTest::mouseClick(group.Image2, Qt::LeftButton);
    QCOMPARE(m_boxes->texts(), QStringList{"请打开QQ软件，搜索左侧的群号申请加入哦!"});

    TForm5 love;
    QCOMPARE(love.windowTitle(), QString("爱心赞助"));
    QCOMPARE(love.size(), QSize(491, 380));
    QCOMPARE(love.Image1->width(), 249);
    QCOMPARE(love.GroupBox1->title(), QString("爱心赞助"));
    QCOMPARE(love.Image2->size(), QSize(160, 136));
    QVERIFY(love.Label1->styleSheet().contains("bold"));
    // The sponsor dialog opened nothing: still the two addresses from the about dialog.
    QCOMPARE(urls.opened.size(), 2);
}

// Each menu command and tool button opens its dialog, and the website command opens the site. With
// no program to open it, the user gets a box.
void TestDialogs::commands_openTheirDialogsAndTheWebsite()
{
    UrlRecorder urls;
    ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
    TForm1 w;
    // Clears whatever start-up showed, so only the commands below are counted.
    modal.shown.clear();
    userChoose(w.N9);
    userChoose(w.N7);
    userClick(w.ToolButton5);
    userClick(w.ToolButton3);
    QCOMPARE(modal.shown, (QStringList{"TForm14", "TForm6", "TForm4", "TForm5"}));
    userChoose(w.N5);
    QCOMPARE(urls.opened, QList<QUrl>{QUrl(QUILLET_WEBSITE_URL)});
    // A desktop with no browser: the user is told, with the address to open by hand.
    urls.noProgram = true;
    MsgRecorder boxes;
    userChoose(w.N5);
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts()[0].startsWith("无法打开网页浏览器") && boxes.texts()[0].contains(QUILLET_WEBSITE_URL),
             qPrintable(boxes.texts()[0]));
}

namespace {
// The pages that the help window's full-text search finds for word, once its index is made; empty
// when indexing or searching does not finish.
QStringList searchHelp(HelpView* help, const QString& word)
{
    // Keeps only each hit's file name, so pages are compared by name; an empty list also stands
    // for a search that did not finish.
    QStringList pages;
    for (const HelpView::Hit& hit : help->search(word))
        pages << hit.url.fileName();
    return pages;
}
} // namespace

// Copies the built help into the program folder, opens it from the menu, and checks its first
// page, its tabs, its single window, its full-text search and Esc.
void TestDialogs::help_opensAtItsFirstTopicAndFindsAPage()
{
    // The compiled help beside the built program, copied into this test's program folder.
    const QString built = QStringLiteral(QUILLET_PROGRAM_DIR) + "/help/";
    // Fails with a message, rather than skipping, when the build made no help.
    QVERIFY2(QFileInfo::exists(built + "quillet.qhc"), "the help is built with the program");
    QDir().mkpath(m_folder->path() + "help");
    for (const char* file : {"quillet.qhc", "quillet.qch"})
        QVERIFY(QFile::copy(built + file, m_folder->path() + "help/" + file));

    ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
    TForm1 w;
    userChoose(w.N6);
    HelpView* help = Help::of(&w);
    QVERIFY(help);
    QVERIFY(help->window()->isVisible());
    // QTRY, because the first page may load after the window shows.
    QTRY_COMPARE(help->page()->source().fileName(), QString("index.html"));
    QVERIFY(help->page()->toPlainText().contains("Quillet 是一个帮你管理网赚事业的小工具"));
    // Three sidebar tabs; index 2 is the search tab used below.
    QCOMPARE(help->sidebar()->count(), 3);
    QCOMPARE(help->engine()->contentModel()->rowCount(), 1);
    // A second command brings the same window back.
    userChoose(w.N6);
    // Found by object name: a second command reuses the one window rather than making another.
    QCOMPARE(w.findChildren<QMainWindow*>("HelpWindow").size(), 1);
    QCOMPARE(Help::of(&w), help);

    // Any Chinese word of a page finds it, wherever it stands in a run of characters.
    const QList<QPair<QString, QStringList>> finds = {
        {"背景", {"background.html", "index.html"}},
        {"背景图片", {"background.html", "index.html"}},
        {"更换背景图片", {"background.html"}},
        {"类别", {"accounts.html"}},
        {"柱子", {"chart.html"}},
        {"扩展名", {"export.html"}},
        {"来源", {"income.html"}},
        {"初始化", {"index.html"}},
        {"亏损", {"investments.html"}},
        {"两端", {"query.html"}},
        {"进度", {"target.html"}},
        {"服务器", {"upgrade.html"}},
        {"清理", {"backup.html"}},
        {"千位分隔符", {"import.html"}},
        {"excel 文件", {"export.html"}},
    };
    // Each word must find at least the pages listed; other pages may be found as well.
    for (const auto& [word, wanted] : finds) {
        const QStringList pages = searchHelp(help, word);
        for (const QString& page : wanted)
            QVERIFY2(pages.contains(page), qPrintable(word + ": " + pages.join(", ")));
    }
    // A word on no page finds nothing.
    QVERIFY(searchHelp(help, "没有这个词").isEmpty());

    // The search tab as a user works it: the words, Enter, the pages in Chinese, a click shows one.
    help->sidebar()->setCurrentIndex(2);
    QCOMPARE(help->sidebar()->tabText(2), QString("搜索"));
    help->searchInput()->setText("背景");
    QTest::keyClick(help->searchInput(), Qt::Key_Return);
    QVERIFY(help->searchResults()->count() >= 2);
    // The status line states the number of results listed.
    QCOMPARE(help->searchStatus()->text(), QString("找到 %1 个页面：").arg(help->searchResults()->count()));
    QListWidgetItem* first = help->searchResults()->item(0);
    // The item's rectangle is in viewport coordinates, so the click goes to the viewport.
    QTest::mouseClick(help->searchResults()->viewport(), Qt::LeftButton, {},
                      help->searchResults()->visualItemRect(first).center());
    QTRY_VERIFY(help->page()->toPlainText().contains("背景"));
    help->searchInput()->setText("没有这个词");
    QTest::keyClick(help->searchInput(), Qt::Key_Return);
    QCOMPARE(help->searchResults()->count(), 0);
    QCOMPARE(help->searchStatus()->text(), QString("没有找到含有“没有这个词”的页面。"));

    // Esc closes the help, as it closes every dialog.
    QPointer<QMainWindow> closing(help->window());
    help->window()->activateWindow();
    QTest::keyClick(help->window(), Qt::Key_Escape);
    QTRY_VERIFY(!closing || !closing->isVisible());
}

// With no help files in this test's program folder, the help command opens nothing and shows no
// box.
void TestDialogs::help_missing_nothingHappens()
{
    ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
    TForm1 w;
    userChoose(w.N6);
    QVERIFY(!Help::of(&w));
    QVERIFY(m_boxes->seen.isEmpty());
}

namespace {
// Makes a folder read-only for as long as it lives; rights do not bind root, an immutable folder does.
class ReadOnlyFolder
{
public:
    // Root ignores permission bits, so as root the folder is also made immutable with chattr, and
    // immutable records whether that worked. The permissions are set either way.
    explicit ReadOnlyFolder(QString path)
        : m_path(std::move(path))
    {
        if (::geteuid() == 0)
            immutable = QProcess::execute("chattr", {"+i", m_path}) == 0;
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ExeOwner);
    }
    // The immutable bit is cleared first, since an immutable folder's permissions cannot be
    // changed.
    ~ReadOnlyFolder()
    {
        if (::geteuid() == 0)
            QProcess::execute("chattr", {"-i", m_path});
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // False only for root when chattr failed, because then the folder can still be written.
    bool holds() const { return ::geteuid() != 0 || immutable; }

private:
    QString m_path;
    bool immutable = false;
};

// Every file and folder under folder, hidden ones included, as full paths. Sorted, so two listings
// compare as lists.
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}
} // namespace

// Help shipped in read-only folders is read from a copy under XDG_DATA_HOME. The copy is owner
// read-write, is made again when it no longer matches, and nothing is written beside the shipped
// help.
void TestDialogs::help_readOnlyProgramFolder_readsACopyInTheUsersFolder()
{
    // An installed program: the help ships in a folder nobody may write, and the help engine keeps
    // its search index beside its collection, so it reads a copy in the user's own data folder.
    const QString built = QStringLiteral(QUILLET_PROGRAM_DIR) + "/help/";
    const QString shipped = m_folder->path() + "help/";
    QDir().mkpath(shipped);
    for (const char* file : {"quillet.qhc", "quillet.qch"})
        QVERIFY(QFile::copy(built + file, shipped + file));
    QTemporaryDir data;
    // The user's data folder is pointed at a temporary folder for this test. The guard puts the
    // old value back on every exit, QSKIP and failures included.
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", oldData); });
    // Taken before the folders are locked, to compare with the listing at the end.
    const QStringList before = filesUnder(shipped);
    {
        ReadOnlyFolder helpFolder(shipped);
        ReadOnlyFolder programFolder(m_folder->path());
        if (!helpFolder.holds() || !programFolder.holds())
            QSKIP("this file system cannot make a folder immutable");
        const QString copy = data.path() + "/Quillet/help/";
        // Asking for the collection file makes the copy, so the sizes checked right after are
        // already those of the copy.
        QCOMPARE(Help::collectionFile(), copy + "quillet.qhc");
        for (const char* file : {"quillet.qhc", "quillet.qch"}) {
            QCOMPARE(QFileInfo(copy + file).size(), QFileInfo(shipped + file).size());
            // Masks out the current-user bits and keeps owner, group and other. Only owner read
            // and write may be left, so the copy stays writable although the shipped files are
            // not.
            const QFile::Permissions rights = QFileInfo(copy + file).permissions() &
                                              ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
            QCOMPARE(rights, QFile::ReadOwner | QFile::WriteOwner);
        }

        ModalScript modal([](QDialog*) { return int(QDialog::Rejected); });
        TForm1 w;
        userChoose(w.N6);
        HelpView* help = Help::of(&w);
        QVERIFY(help);
        QTRY_COMPARE(help->page()->source().fileName(), QString("index.html"));
        QVERIFY(searchHelp(help, QStringLiteral("背景图片")).contains("background.html"));
        // Closes the help before its copy is damaged below.
        delete help->window();

        // A copy that no longer matches what ships (an upgrade, a damaged file) is made again.
        QFile damaged(copy + "quillet.qch");
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("not a help file");
        damaged.close();
        // Called only for its side effect: finding a copy whose size differs, it copies the
        // shipped file again.
        Help::collectionFile();
        QCOMPARE(QFileInfo(copy + "quillet.qch").size(), QFileInfo(shipped + "quillet.qch").size());
    }
    // Nothing was written beside the shipped help.
    QCOMPARE(filesUnder(shipped), before);
}

// QTEST_MAIN rather than the GUI-less main, since these tests show widgets.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"

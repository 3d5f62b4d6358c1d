/*
 * Runs the first-run setup in a frameless dialog painted with a picture, holding a progress bar, a
 * read-only log and two buttons. Clicking the start button runs FirstRun::run on the global data
 * module and the data folder, passing two callbacks: one appends each log line to the memo, the
 * other sets the bar. Success is announced and accepts the dialog; failure shows
 * FirstRun::failureText() and then reveals the close button, which rejects. That button stays
 * hidden until a run has failed.
 */
#include "gui/shell/dialogs/inimdb.h"

#include "core/store/FirstRun.h"
#include "core/store/mydm.h"
#include "core/util/Folders.h"
#include "core/util/mylib.h"
#include "gui/widgets/Controls.h"
#include "gui/widgets/ErrorReport.h"
#include "gui/widgets/Forms.h"
#include "gui/widgets/MsgBox.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSvgRenderer>
#include <QToolButton>

Tinimymb::Tinimymb(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Tinimymb"));
    setWindowTitle(QStringLiteral("系统初始化"));
    setFixedSize(434, 250);

    pb1 = new QProgressBar(this);
    pb1->setObjectName(QStringLiteral("pb1"));
    pb1->setGeometry(16, 16, 401, 20);
    pb1->setRange(0, 100);
    // The bar stands half full before any run; myini resets it.
    pb1->setValue(50);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(16, 48, 401, 139);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    SpeedButton2 = Controls::button(this, "SpeedButton2", QStringLiteral("开始初始化"));
    SpeedButton2->setGeometry(16, 202, 120, 32);
    sb2 = Controls::button(this, "sb2", QStringLiteral("关闭窗口"));
    sb2->setGeometry(297, 202, 120, 32);

    ErrorReport::connect(SpeedButton2, &QToolButton::clicked, this, &Tinimymb::myini);
    connect(sb2, &QToolButton::clicked, this, &QDialog::reject);
    Forms::keyboard(this, SpeedButton2);
    FormCreate();
}

void Tinimymb::FormCreate()
{
    sb2->hide();
}

void Tinimymb::myini()
{
    Memo1->clear();
    // Range 1–100 starting at 1, so the bar empties at the start of each run, including a retry
    // after a failure.
    pb1->setRange(1, 100);
    pb1->setValue(1);
    // dm is dereferenced here, so the data module must exist before the button is pressed.
    const bool ok = FirstRun::run(
        *dm, Folders::data(),
        {[this](const QString& line) { Memo1->appendPlainText(line); }, [this](int value) { pb1->setValue(value); }});
    if (ok) {
        MsgBox::notice(this, QStringLiteral("初始化成功"));
        accept();
        return;
    }
    MsgBox::show({this, QStringLiteral("提示"), FirstRun::failureText(), QMessageBox::Information, QMessageBox::Ok});
    sb2->setVisible(true);
}

// The picture is loaded and drawn across the whole dialog on each paint, and the child widgets are
// drawn on top of it.
void Tinimymb::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QSvgRenderer picture(QStringLiteral(":/pictures/inimdb.svg"));
    picture.render(&painter, rect());
}

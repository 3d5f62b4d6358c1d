// The background picture dialog.
#include "gui/shell/dialogs/Unit14.h"

#include "core/util/BackgroundSetting.h"
#include "core/util/Folders.h"
#include "core/util/mylib.h"
#include "gui/widgets/Controls.h"
#include "gui/widgets/ErrorReport.h"
#include "gui/widgets/FileChooser.h"
#include "gui/widgets/Forms.h"
#include "gui/widgets/MsgBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

// The dialog stays on top of other windows while it is open.
TForm14::TForm14(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TForm14"));
    setWindowTitle(QStringLiteral("背景图片更换"));
    setFixedSize(533, 96);

    Label1 = new QLabel(QStringLiteral("背景图片路径:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    fe1 = new QLineEdit(this);
    fe1->setObjectName(QStringLiteral("fe1"));
    ck1 = new QCheckBox(QStringLiteral("使用系统默认图片"), this);
    ck1->setObjectName(QStringLiteral("ck1"));
    SpeedButton1 = Controls::button(this, "SpeedButton1", QStringLiteral("选择图片"));
    SpeedButton2 = Controls::button(this, "SpeedButton2", QStringLiteral("保存设定"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    // The path field spans the three columns right of its label and takes all extra width through
    // the column stretch below.
    grid->addWidget(fe1, 0, 1, 1, 3);
    grid->addWidget(ck1, 1, 0, 1, 2);
    grid->addWidget(SpeedButton1, 1, 2);
    grid->addWidget(SpeedButton2, 1, 3);
    grid->setColumnStretch(1, 1);

    ErrorReport::connect(SpeedButton1, &QToolButton::clicked, this, &TForm14::SpeedButton1Click);
    ErrorReport::connect(SpeedButton2, &QToolButton::clicked, this, &TForm14::SpeedButton2Click);
    Forms::keyboard(this, SpeedButton2);
    Forms::cleanInput(this);
}

QString TForm14::pictureFolder()
{
    return Tmylib::getpath() + QStringLiteral("背景图片/");
}

void TForm14::SpeedButton1Click()
{
    QStringList patterns;
    // Each format QImageReader can read becomes a pattern such as *.png, joined with spaces into
    // one filter.
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    const QString chosen =
        FileChooser::openFile(this, QStringLiteral("请选择一幅背景图片:"),
                              QStringLiteral("图片 (%1)").arg(patterns.join(QLatin1Char(' '))), pictureFolder());
    // A cancelled chooser keeps the earlier choice, and fe1 is set to it either way, so text typed
    // into fe1 is replaced by the last picture chosen here (empty when there was none).
    if (!chosen.isEmpty())
        m_lastChosen = chosen;
    fe1->setText(m_lastChosen);
}

void TForm14::SpeedButton2Click()
{
    // Surrounding spaces are dropped, so a field of blanks counts as empty.
    const QString path = Tmylib::trim(fe1->text());
    // A path is required only when the built-in picture is not chosen; with ck1 set the path is
    // still written, even when empty.
    if (!ck1->isChecked() && path.isEmpty()) {
        MsgBox::notice(this, QStringLiteral("尚未选定任何背景图片"));
        return;
    }
    const QString folder = Folders::data();
    // Makes sure the data folder exists before the file is written into it.
    Tmylib::mycreate(folder, QStringLiteral("系统数据"));
    BackgroundSetting::write(BackgroundSetting::filePath(folder), BackgroundSetting::encode(path, ck1->isChecked()));
    MsgBox::notice(this, QStringLiteral("保存完毕"));
}

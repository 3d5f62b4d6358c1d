#include "support/Seams.h"

#include "store/mydm.h"
#include "ui/common/Modal.h"
#include "util/mylib.h"

#include <QtTest>

namespace {
// Outside a MsgRecorder or a ModalScript, a box or a modal dialog would wait for a person: fail
// the test and answer at once instead.
QMessageBox::StandardButton unexpectedBox(const MsgBox::Request& r)
{
    QTest::qFail(qPrintable("unexpected message box: " + r.caption + ": " + r.text), __FILE__, __LINE__);
    return QMessageBox::Ok;
}

int unexpectedDialog(QDialog* d)
{
    QTest::qFail(qPrintable("unexpected modal dialog: " + d->objectName()), __FILE__, __LINE__);
    return QDialog::Rejected;
}

void installFailFastSeams()
{
    MsgBox::setHandler(unexpectedBox);
    Modal::setHandler(unexpectedDialog);
}
Q_CONSTRUCTOR_FUNCTION(installFailFastSeams)
} // namespace

MsgRecorder::MsgRecorder()
{
    MsgBox::setHandler([this](const MsgBox::Request& r) {
        seen << r;
        if (!answers.isEmpty())
            return answers.takeFirst();
        return (r.buttons & QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    });
}

MsgRecorder::~MsgRecorder()
{
    MsgBox::setHandler(unexpectedBox);
}

QStringList MsgRecorder::texts() const
{
    QStringList out;
    for (const MsgBox::Request& r : seen)
        out << r.text;
    return out;
}

ModalScript::ModalScript(std::function<int(QDialog*)> script)
{
    Modal::setHandler([this, script = std::move(script)](QDialog* d) {
        shown << d->objectName();
        return script(d);
    });
}

ModalScript::~ModalScript()
{
    Modal::setHandler(unexpectedDialog);
}

TempProgramFolder::TempProgramFolder()
{
    Tmylib::setProgramFolder(m_dir.path());
}

TempProgramFolder::~TempProgramFolder()
{
    Tmylib::setProgramFolder(QString());
}

QString TempProgramFolder::path() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString TempProgramFolder::dbPath() const
{
    return Tdm::dbPath(path());
}

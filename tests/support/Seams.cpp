#include "support/Seams.h"

#include "ui/common/Modal.h"
#include "util/mylib.h"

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
    MsgBox::setHandler({});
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
    Modal::setHandler({});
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
    return path() + QStringLiteral("syslib/funlib.mdb");
}

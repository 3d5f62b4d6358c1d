#include "support/Seams.h"

#include "gui/widgets/LongTask.h"
#include "gui/widgets/Modal.h"
#include "gui/widgets/OpenUrl.h"
#include "gui/widgets/Restart.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>

namespace {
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

QString unexpectedChooser(const FileChooser::Request& r)
{
    QTest::qFail(qPrintable("unexpected file chooser: " + r.title), __FILE__, __LINE__);
    return QString();
}

void unexpectedUrl(const QUrl& url)
{
    QTest::qFail(qPrintable("unexpected address opened: " + url.toString()), __FILE__, __LINE__);
}

void unexpectedRestart(const QString& program)
{
    QTest::qFail(qPrintable("unexpected restart: " + program), __FILE__, __LINE__);
}

void installFailFastSeams()
{
    Restart::setHandler(unexpectedRestart);
    OpenUrl::setHandler(unexpectedUrl);
    MsgBox::setHandler(unexpectedBox);
    Modal::setHandler(unexpectedDialog);
    FileChooser::setHandler(unexpectedChooser);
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

ChooserAnswer::ChooserAnswer(QString a)
    : answer(std::move(a))
{
    FileChooser::setHandler([this](FileChooser::Request& r) {
        r.chosenFilter = filter;
        asked << r;
        return answer;
    });
}

ChooserAnswer::~ChooserAnswer()
{
    FileChooser::setHandler(unexpectedChooser);
}

RealChooser::RealChooser()
{
    FileChooser::setHandler({});
}

RealChooser::~RealChooser()
{
    FileChooser::setHandler(unexpectedChooser);
}

RealDialogs::RealDialogs()
{
    Modal::setHandler({});
    MsgBox::setHandler({});
}

RealDialogs::~RealDialogs()
{
    Modal::setHandler(unexpectedDialog);
    MsgBox::setHandler(unexpectedBox);
}

UrlRecorder::UrlRecorder()
{
    OpenUrl::setHandler([this](const QUrl& url) { opened << url; });
}

UrlRecorder::~UrlRecorder()
{
    OpenUrl::setHandler(unexpectedUrl);
}

RestartRecorder::RestartRecorder(std::function<void(const QString&)> also)
{
    Restart::setHandler([this, also](const QString& program) {
        requested << program;
        if (also)
            also(program);
    });
}

RestartRecorder::~RestartRecorder()
{
    Restart::setHandler(unexpectedRestart);
}

CancelPresser::CancelPresser(int delayMs)
    : m_delay(delayMs)
{
    m_timer.setInterval(2);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
    m_timer.start();
}

CancelPresser::~CancelPresser() = default;

void CancelPresser::rearm(int delayMs)
{
    m_delay = delayMs;
    sawWindow = sawCancel = pressed = false;
    furthest = 0;
    m_shown.invalidate();
}

void CancelPresser::look()
{
    QProgressDialog* window = LongTask::progress();
    if (!window || !window->isVisible()) {
        m_shown.invalidate();
        return;
    }
    if (!m_shown.isValid()) {
        m_shown.start();
        sawWindow = true;
        const QPushButton* button = window->findChild<QPushButton*>();
        sawCancel = button && button->isVisible();
    }
    if (window->maximum() > 0)
        furthest = qMax(furthest, int(qint64(window->value() - window->minimum()) * 1000 /
                                      qMax(1, window->maximum() - window->minimum())));
    if (pressed || m_shown.elapsed() < m_delay)
        return;
    QPushButton* button = window->findChild<QPushButton*>();
    if (!button || !button->isVisible() || !button->isEnabled())
        return;
    pressed = true;
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

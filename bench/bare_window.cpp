// The floors of a start: a bare Qt window titled "bare-window", shown as soon as it can be; with
// --text, the same window showing one line of Chinese in the program's typeface, which is what
// any window with Chinese text pays for first: the system's fonts looked up and a CJK font opened.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    const bool text = app.arguments().contains(QStringLiteral("--text"));
    window.setWindowTitle(text ? QStringLiteral("bare-window-text") : QStringLiteral("bare-window"));
    window.resize(865, 518);
    if (text) {
        QFont font(QStringLiteral("SimSun"));
        font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("WenQuanYi Zen Hei")});
        font.setPixelSize(12);
        auto* label = new QLabel(QStringLiteral("网赚项目列表 赚钱记录 待收投资"), &window);
        label->setFont(font);
        (new QVBoxLayout(&window))->addWidget(label);
    }
    window.show();
    return app.exec();
}

// The floor of a start: a bare Qt window titled "bare-window", shown as soon as it can be.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare-window"));
    window.resize(865, 518);
    window.show();
    return app.exec();
}

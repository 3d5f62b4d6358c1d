// Another program that holds the keyboard: a window with a text field that takes the focus when it
// shows, and says on its standard output when its window becomes active ("active") and when it
// loses that ("lost"). The tests start it to stand for the application the user is busy with.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLineEdit edit;
    edit.setWindowTitle(QStringLiteral("focus holder"));
    edit.resize(300, 40);
    edit.move(600, 500);
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, [](Qt::ApplicationState state) {
        std::printf("%s\n", state == Qt::ApplicationActive ? "active" : "lost");
        std::fflush(stdout);
    });
    edit.show();
    edit.activateWindow();
    return app.exec();
}

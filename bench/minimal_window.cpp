#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstring>

// The least a Qt Widgets program does before its first paint: one label in a window.
// The start-up figure of the main window is measured against this. Given --tick, it also
// runs an empty 10 ms timer, the floor for the idle CPU of a window whose clock ticks
// that often.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Morningquill"));
    label.setWindowTitle(QStringLiteral("Minimal window"));
    label.setMargin(24);
    label.show();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &label, [] {});
    if (argc > 1 && std::strcmp(argv[1], "--tick") == 0)
        timer.start(10);
    return app.exec();
}

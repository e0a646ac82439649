#include <QApplication>
#include <QLabel>

// The least a Qt Widgets program does before its first paint: one label in a window.
// The start-up figure of the main window is measured against this.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Morningquill"));
    label.setWindowTitle(QStringLiteral("Minimal window"));
    label.setMargin(24);
    label.show();
    return app.exec();
}

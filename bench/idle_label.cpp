#include <QApplication>
#include <QLabel>
#include <QTime>
#include <QTimer>

// The floor for a window that shows the time while nobody uses it: one label whose text
// is set once a second, the least a clock with seconds could do. The idle figures of the
// main window and the editor, whose clocks show minutes, are measured against this.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label;
    label.setWindowTitle(QStringLiteral("Idle label"));
    label.setMargin(24);
    const auto showTime = [&label] { label.setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))); };
    showTime();
    label.show();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &label, showTime);
    timer.start(1000);
    return app.exec();
}

#include "app/form_registry.h"
#include "host/layout.h"
#include "host/qt_host.h"
#include "store/record_files.h"
#include "store/store_state.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

int main(int argc, char *argv[])
{
    returnLargeBuffersToSystem();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morningquill"));
    QApplication::setApplicationVersion(QStringLiteral("1.1"));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.morningquill.Morningquill"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setWindowIcon(QIcon(pngPixmap(QStringLiteral(":/icons/morningquill-128.png"))));
    // The windows replace one another, so for a moment none may be visible; the registry
    // alone decides when the program ends.
    QApplication::setQuitOnLastWindowClosed(false);

    StoreState store;
    QtHost host;
    FormRegistry forms(host, store, [](int status) { QCoreApplication::exit(status); });

    // The main window loads once the event loop runs, so that EXIT pressed while it
    // loads can end the program.
    QTimer::singleShot(0, &app, [&forms] { forms.show(FormId::Calendar); });
    return app.exec();
}

#include "app/form_registry.h"
#include "app/module_bibles.h"
#include "app/module_printers.h"
#include "app/modules.h"
#include "app/window_entry.h"
#include "cli/list_location.h"
#include "host/qt_host.h"
#include "host/wave_player.h"
#include "mainwin/calendar.h"
#include "program_info.h"
#include "store/store.h"
#include "ui/controls.h"
#include "ui/layout.h"

#include <QApplication>
#include <QDBusConnection>
#include <QFontMetricsF>
#include <QIcon>
#include <QPixmap>
#include <QTimer>

#include <fontconfig/fontconfig.h>

#include <thread>

extern "C" Q_DECL_EXPORT int morningquillRunWindows(int &argc, char **argv)
{
    // Fontconfig reads its configuration and its caches in some milliseconds, which the
    // main window's first label would otherwise wait for. FcInit is safe on any thread, so
    // it runs beside the application's connection to the display, and Qt later finds it
    // done.
    std::jthread fontconfigLoad([] { FcInit(); });
    QApplication app(argc, argv);
    fontconfigLoad.join();
    // The first control to change its text makes Qt's accessibility bridge, which waits for
    // the desktop's session bus; where none runs, the bus library first tries to start one.
    // Asked for on a thread of its own, the bus is reached while the main window's fonts
    // load below.
    std::jthread sessionBus([] { QDBusConnection::sessionBus(); });
    // On X the application's name is the class of every window (WM_CLASS), which the desktop
    // entry names as its StartupWMClass so that docks group the windows with the launcher.
    QApplication::setApplicationName(programName());
    QApplication::setApplicationVersion(programVersion());
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.morningquill.Morningquill"));
    // The windows' own style serves the whole program, so the controls inherit it from the
    // application and none needs it set one by one (see Form). So does their font: a text
    // box lays out its empty document in the application's font as it is made, which
    // would otherwise load a font the windows never show.
    QApplication::setStyle(programStyle());
    QApplication::setFont(programFont());
    QApplication::setWindowIcon(QIcon(programPicture(QStringLiteral(":/icons/morningquill-128.png"))));
    // The windows replace one another, so for a moment none may be visible; the registry
    // alone decides when the program ends.
    QApplication::setQuitOnLastWindowClosed(false);

    ModuleBibleLibrary bibles(modulePath(kBibleModuleName));
    ModuleEntry<PlayWaveFunction> player(modulePath(kWaveModuleName), kPlayWaveSymbol);
    QtHost host([&player](const QString &path) {
        const PlayWaveFunction play = player.get();
        return std::unique_ptr<QObject>(play ? play(&path) : nullptr);
    });

    // Where the list lives is decided here once, and every file the program keeps beside
    // it is named from its path. The program's entry opens the windows only for a command
    // line that names no list or names one with --list FILE.
    const Expected<QString> listPath = findList(listSettings(
        QCoreApplication::applicationDirPath(), windowsListOption(QCoreApplication::arguments()).value_or(QString())));
    if (!listPath) {
        host.messageBox(listPath.error().message(), MessageButtons::Ok, QString());
        return 1;
    }
    Store store(*listPath);
    ModulePrinters printers(host, modulePath(kPrintModuleName));
    FormRegistry forms(host, store, printers, &bibles, [](int status) { QCoreApplication::exit(status); });

    // The main window is built at once, its fonts loaded first so that they are ready when
    // the session bus is, and it loads once the event loop runs, so that EXIT pressed while
    // it loads can end the program.
    for (const QFont &font : Calendar::fonts())
        QFontMetricsF(font).height();
    forms.build(FormId::Calendar);
    QTimer::singleShot(0, &app, [&forms] { forms.show(FormId::Calendar); });
    return app.exec();
}

// The function is looked up by name, so its type is checked here once.
[[maybe_unused]] static constexpr RunWindowsFunction kRunWindowsCheck = &morningquillRunWindows;

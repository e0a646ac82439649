#include "app/module_bibles.h"
#include "app/modules.h"
#include "app/window_entry.h"
#include "cli/andbible_backup.h"
#include "cli/list_location.h"
#include "cli/notification.h"
#include "cli/program_main.h"
#include "store/record_file.h"

#include <csignal>
#include <cstdio>

namespace {

int runWindows(int &argc, char **argv)
{
    QString error;
    const auto run = loadModuleEntry<RunWindowsFunction>(modulePath(kWindowModuleName), kRunWindowsSymbol, error);
    if (!run) {
        std::fprintf(stderr, "morningquill: cannot load the windows: %s\n", qPrintable(error));
        return 1;
    }
    return run(argc, argv);
}

// --notify alone loads the module that sends the notification.
std::optional<QString> notifyThroughModule(const Notification &notification)
{
    static ModuleEntry<NotifyFunction> module(modulePath(kNotifyModuleName), kNotifySymbol);
    const NotifyFunction notify = module.get();
    if (!notify)
        return QStringLiteral("cannot load the notification module: %1").arg(module.error());
    QString reason;
    if (!notify(&notification, &reason))
        return reason;
    return std::nullopt;
}

// An AndBible backup's import alone loads the module that reads it.
andbible::Backup readBackupThroughModule(QByteArrayView bytes)
{
    static ModuleEntry<andbible::ReadBackupFunction> module(modulePath(andbible::kBackupModuleName),
                                                            andbible::kReadBackupSymbol);
    andbible::Backup backup;
    const andbible::ReadBackupFunction read = module.get();
    if (!read) {
        backup.problem = QStringLiteral("the module that reads backups cannot be loaded: %1").arg(module.error());
        return backup;
    }
    const QByteArray copy = bytes.toByteArray();
    read(&copy, &backup);
    return backup;
}

} // namespace

int main(int argc, char *argv[])
{
    // A write past the file-size limit (RLIMIT_FSIZE) would otherwise end the program at
    // once, in the middle of a save; ignored, the write fails with EFBIG, and the user is
    // told as for a full disk while the list stays as it was.
    std::signal(SIGXFSZ, SIG_IGN);
    returnLargeBuffersToSystem();
    // Without arguments, or with only the list to use, the program opens its windows; any
    // other argument asks for the command line, which answers in the terminal and never
    // loads the windows.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (windowsListOption(arguments))
        return runWindows(argc, argv);
    return runCommandLineProgram(argc, argv,
                                 CommandLineModules{notifyThroughModule,
                                                    [] {
                                                        return std::make_unique<ModuleBibleLibrary>(
                                                            modulePath(kBibleModuleName));
                                                    },
                                                    readBackupThroughModule});
}

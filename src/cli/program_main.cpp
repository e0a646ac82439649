#include "program_main.h"

#include "bible/bible_library.h"
#include "list_location.h"
#include "login_entry.h"
#include "program_info.h"
#include "store/clock_random.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>

QString notificationIcon(const QString &programFolder)
{
    const QString appId = QStringLiteral("io.github.morningquill.Morningquill");
    const QDir folder(programFolder);
    if (QFileInfo(folder.filePath(QStringLiteral(MORNINGQUILL_ICON_FROM_PROGRAM))).isFile())
        return appId;
    const QFileInfo besideProgram(folder.filePath(appId + QStringLiteral(".png")));
    if (besideProgram.isFile())
        return QUrl::fromLocalFile(besideProgram.canonicalFilePath()).toString(QUrl::FullyEncoded);
    return appId;
}

namespace {

// The launcher the install puts in bin, when it leads to this very program; otherwise,
// as in a build tree or a folder the program was copied into, the program itself.
QString loginProgram(const QString &programFolder)
{
    const QString launcher = QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral(MORNINGQUILL_LAUNCHER_FROM_PROGRAM)));
    const QString program = QCoreApplication::applicationFilePath();
    if (QFileInfo(launcher).canonicalFilePath() == QFileInfo(program).canonicalFilePath())
        return launcher;
    return program;
}

} // namespace

int runCommandLineProgram(int argc, char **argv, const CommandLineModules &modules)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(programName());
    QCoreApplication::setApplicationVersion(programVersion());

    ClockRandom random;
    CommandLineContext context;
    const QString programFolder = QCoreApplication::applicationDirPath();
    context.findList = [programFolder](const QString &listOption) {
        return findList(listSettings(programFolder, listOption));
    };
    context.out = [](QByteArrayView bytes) {
        return std::fwrite(bytes.data(), 1, static_cast<std::size_t>(bytes.size()), stdout)
            == static_cast<std::size_t>(bytes.size());
    };
    context.err = [](const QString &line) {
        const QByteArray bytes = (line + u'\n').toUtf8();
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    };
    context.random = [&random] {
        random.seedFromClock();
        return random.next();
    };
    context.notify = modules.notify;
    context.notificationIcon = notificationIcon(programFolder);
    // The Bibles load from their module only when an import or an export of bookmarks
    // needs them; made here, they go before the application does.
    std::unique_ptr<BibleLibrary> bibles;
    context.bibles = [&]() -> BibleLibrary & {
        if (!bibles)
            bibles = modules.makeBibles();
        return *bibles;
    };
    context.readBackup = modules.readBackup;
    context.autostartFolder = loginentry::autostartFolder(qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath());
    context.loginProgram = loginProgram(programFolder);

    int status = runCommandLine(QCoreApplication::arguments(), context);
    // Output still buffered may fail to reach a full disk or a closed pipe only now.
    if (std::fflush(stdout) != 0 && status == kExitSuccess) {
        context.err(QStringLiteral("morningquill: cannot write to standard output"));
        status = kExitFailure;
    }
    return status;
}

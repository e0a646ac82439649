/*
 * Works out which list file the program uses and, where a starter list is named, puts a copy of it
 * in place. The settings are gathered first from the environment and build constants, the choice
 * is then made from them and the disk, and only the preparing step writes anything. An empty
 * starter path is the signal between the last two that nothing needs copying. The command line
 * check at the end stands apart and touches no files.
 */
#include "list_location.h"

#include "store/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

const QString kDataFolderName = QStringLiteral("morningquill");

// exists() follows a symbolic link and is false when its target is missing, so isSymLink() is
// asked as well.
bool listIsThere(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

ListSettings listSettings(const QString &programFolder, const QString &listOption)
{
    ListSettings settings;
    settings.listOption = listOption;
    settings.listVariable = qEnvironmentVariable("MORNINGQUILL_LIST");
    settings.currentFolder = QDir::currentPath();
    settings.programFolder = programFolder;
    settings.systemWide = MORNINGQUILL_SYSTEM_INSTALL;
    settings.dataFolder = QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral(MORNINGQUILL_DATA_FROM_PROGRAM)));
    settings.dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    settings.home = QDir::homePath();
    return settings;
}

ListLocation chooseList(const ListSettings &settings)
{
    // The option comes before the variable, and the first that is not empty wins. With the current
    // folder /home/u, "../a.dat" becomes /home/a.dat, while an absolute path keeps its place.
    for (const QString &named : {settings.listOption, settings.listVariable}) {
        if (!named.isEmpty())
            return {QDir::cleanPath(QDir(settings.currentFolder).absoluteFilePath(named)), QString()};
    }
    const QString besideProgram = Store::listPathIn(settings.programFolder);
    // Even a system-wide install uses a list lying beside the program before it turns to the
    // user's data folder.
    if (!settings.systemWide || listIsThere(besideProgram))
        return {besideProgram, QString()};
    // The base directory rules ignore a data home that is not an absolute path.
    const QString dataHome = QDir::isAbsolutePath(settings.dataHome)
        ? settings.dataHome
        : QDir(settings.home).filePath(QStringLiteral(".local/share"));
    const QString folder = QDir::cleanPath(QDir(dataHome).filePath(kDataFolderName));
    return {Store::listPathIn(folder), Store::listPathIn(settings.dataFolder)};
}

MaybeError prepareList(const ListLocation &location)
{
    if (location.starterList.isEmpty() || listIsThere(location.listPath))
        return std::nullopt;
    QFile starter(location.starterList);
    if (!starter.open(QIODevice::ReadOnly))
        return StoreError{QStringLiteral("read the starter list"), location.starterList, starter.errorString()};
    // The starter is read whole before anything is created, so a failed read leaves no folder or
    // partial copy behind.
    const QByteArray records = starter.readAll();
    if (starter.error() != QFileDevice::NoError)
        return StoreError{QStringLiteral("read the starter list"), location.starterList, starter.errorString()};
    const QString folder = QFileInfo(location.listPath).path();
    if (!QDir().mkpath(folder))
        return StoreError{QStringLiteral("make the folder for"), location.listPath,
                          QStringLiteral("the folder cannot be made")};

    // The copy lies in the list's own folder because link() and rename() work only within one file
    // system. The process number keeps programs running at once from sharing a name.
    const QString copyPath = QDir(folder).filePath(QStringLiteral(".Pellan.Dat.starter-%1").arg(::getpid()));
    QFile copy(copyPath);
    // A leftover copy of the same name would make the NewOnly open fail.
    copy.remove();
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return StoreError{QStringLiteral("write"), copyPath, copy.errorString()};
    // flush() hands the buffered bytes to the system here, so that a full disk is noticed before
    // the copy gets the list's name.
    const bool written = copy.write(records) == records.size() && copy.flush();
    // Taken before close(), which resets the file's error.
    const QString writeReason = copy.errorString();
    copy.close();
    if (!written) {
        QFile::remove(copyPath);
        return StoreError{QStringLiteral("write"), copyPath, writeReason};
    }
    const QByteArray from = QFile::encodeName(copyPath);
    const QByteArray to = QFile::encodeName(location.listPath);
    // link() refuses a name that exists, so it cannot replace a list. After it succeeds the file
    // has two names, and removing the copy's leaves the list.
    if (::link(from.constData(), to.constData()) == 0 || errno == EEXIST) {
        // EEXIST: another copy of the program put its starter list in place first.
        QFile::remove(copyPath);
        return std::nullopt;
    }
    // A file system without hard links gets the copy by a rename, which at worst puts one
    // starter list in place of another made a moment before.
    if (::rename(from.constData(), to.constData()) != 0) {
        // Saved first, as removing the copy may change errno.
        const int renameError = errno;
        QFile::remove(copyPath);
        return StoreError::fromErrno(QStringLiteral("make"), location.listPath, renameError);
    }
    return std::nullopt;
}

Expected<QString> findList(const ListSettings &settings)
{
    const ListLocation location = chooseList(settings);
    if (MaybeError error = prepareList(location))
        return *error;
    return location.listPath;
}

std::optional<QString> windowsListOption(const QStringList &arguments)
{
    if (arguments.size() <= 1)
        return QString();
    if (arguments.size() == 3 && arguments[1] == u"--list" && !arguments[2].isEmpty())
        return arguments[2];
    // "--list=a.dat" gives "a.dat"; "--list=" alone fails the size test and gives nullopt, not the
    // empty string that stands for no arguments.
    const QString prefix = QStringLiteral("--list=");
    if (arguments.size() == 2 && arguments[1].startsWith(prefix) && arguments[1].size() > prefix.size())
        return arguments[1].mid(prefix.size());
    return std::nullopt;
}

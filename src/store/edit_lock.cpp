#include "edit_lock.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kLockAction = QStringLiteral("lock");

int openLockFile(const QByteArray &native)
{
    // A link under the lock's name is not followed: the lock must be a file of the list's
    // own folder, not something elsewhere that another user may own. Neither open waits,
    // so a pipe under the name, which would wait for a writer, is refused below.
    int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    // flock needs no write access, so a lock file the user may only read still serves.
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        const int reason = errno;
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            errno = reason;
    }
    return fd;
}

// What an import writes into the lock file while it holds the lock, before its process
// number; an editor leaves the file as it is, empty.
constexpr QByteArrayView kImportMark = "import ";

} // namespace

QString EditLock::fileName()
{
    return QStringLiteral(".Pellan.lock");
}

Expected<std::unique_ptr<EditLock>> EditLock::tryAcquire(const QString &folder, Holder holder)
{
    const QString path = QDir(folder).filePath(fileName());
    const QByteArray native = QFile::encodeName(path);
    const int fd = openLockFile(native);
    if (fd < 0) {
        // A socket cannot be opened at all, and the system's reason for it tells nothing.
        const int reason = errno;
        struct stat info {};
        if (::lstat(native.constData(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)
            && !S_ISDIR(info.st_mode))
            return StoreError{kLockAction, path, QStringLiteral("it is not a regular file")};
        return StoreError::fromErrno(kLockAction, path, reason);
    }

    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return StoreError{kLockAction, path, QStringLiteral("it is not a regular file")};
    }
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int reason = errno;
        ::close(fd);
        if (reason == EWOULDBLOCK)
            return StoreError{kLockAction, path,
                              QStringLiteral("the verse list is open for editing in another Morningquill window"),
                              EWOULDBLOCK};
        return StoreError::fromErrno(kLockAction, path, reason);
    }
    // The mark only names the holder: a lock file the user may only read takes none,
    // and the lock holds all the same.
    bool marked = false;
    if (holder == Holder::Import) {
        const QByteArray mark = kImportMark.toByteArray() + QByteArray::number(::getpid()) + '\n';
        marked = ::pwrite(fd, mark.constData(), static_cast<size_t>(mark.size()), 0) == mark.size()
            && ::ftruncate(fd, mark.size()) == 0;
    }
    return std::unique_ptr<EditLock>(new EditLock(fd, marked));
}

EditLock::Holder EditLock::holderIn(const QString &folder)
{
    const QByteArray native = QFile::encodeName(QDir(folder).filePath(fileName()));
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return Holder::Editor;
    char text[32];
    struct stat info {};
    ssize_t got = -1;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        got = ::pread(fd, text, sizeof text, 0);
    ::close(fd);
    const QByteArrayView mark(text, std::max<ssize_t>(got, 0));
    if (!mark.startsWith(kImportMark) || !mark.endsWith('\n'))
        return Holder::Editor;
    // An import that was killed leaves its mark behind; only one still running holds the
    // lock now.
    bool number = false;
    const pid_t importer = static_cast<pid_t>(mark.sliced(kImportMark.size()).chopped(1).toInt(&number));
    const bool running = number && importer > 0 && (::kill(importer, 0) == 0 || errno == EPERM);
    return running ? Holder::Import : Holder::Editor;
}

bool EditLock::heldElsewhere(const StoreError &error)
{
    return error.errorNumber == EWOULDBLOCK;
}

QString EditLock::heldElsewhereMessage()
{
    return QStringLiteral("The verse list is open for editing in another Morningquill window.");
}

EditLock::EditLock(int fd, bool marked)
    : m_fd(fd)
    , m_marked(marked)
{
}

EditLock::~EditLock()
{
    // The file goes back to empty, as an editor keeps it.
    if (m_marked) {
        [[maybe_unused]] const int emptied = ::ftruncate(m_fd, 0);
    }
    // Closing the only descriptor of the open file releases the lock.
    ::close(m_fd);
}

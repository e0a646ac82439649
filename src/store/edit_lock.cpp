#include "edit_lock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kLockAction = QStringLiteral("lock");

int openLockFile(const QByteArray &native)
{
    // A link under the lock's name is not followed: the lock must be a file of the list's
    // own folder, not something elsewhere that another user may own.
    int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    // flock needs no write access, so a lock file the user may only read still serves.
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        const int reason = errno;
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            errno = reason;
    }
    return fd;
}

} // namespace

QString EditLock::fileName()
{
    return QStringLiteral(".Pellan.lock");
}

Expected<std::unique_ptr<EditLock>> EditLock::tryAcquire(const QString &folder)
{
    const QString path = QDir(folder).filePath(fileName());
    const QByteArray native = QFile::encodeName(path);
    const int fd = openLockFile(native);
    if (fd < 0)
        return StoreError::fromErrno(kLockAction, path, errno);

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
    return std::unique_ptr<EditLock>(new EditLock(fd));
}

bool EditLock::heldElsewhere(const StoreError &error)
{
    return error.errorNumber == EWOULDBLOCK;
}

QString EditLock::heldElsewhereMessage()
{
    return QStringLiteral("The verse list is open for editing in another Morningquill window.");
}

EditLock::EditLock(int fd)
    : m_fd(fd)
{
}

EditLock::~EditLock()
{
    // Closing the only descriptor of the open file releases the lock.
    ::close(m_fd);
}

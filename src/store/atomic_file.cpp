#include "atomic_file.h"

#include "write_loop.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kWriteAction = QStringLiteral("save");

// Small writes (a rewrite record by record) are gathered to this size before they go out.
constexpr qsizetype kBufferBytes = 64 * 1024;

int fsyncRetrying(int fd)
{
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result;
}

// Writes every byte or returns false with errno set; a write that moves nothing counts
// as a full disk.
bool writeAll(int fd, const char *bytes, qint64 length)
{
    const auto size = static_cast<size_t>(length);
    return writeLoop(size, [&](size_t done) { return ::write(fd, bytes + done, size - done); });
}

QString systemText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

// The temporary name beside the file `final` a replace writes.
QString temporaryBeside(const QString &final)
{
    const QFileInfo file(final);
    return file.path() + QStringLiteral("/.") + file.fileName() + QStringLiteral(".new");
}

bool isRegularFile(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

AtomicFileWriter::AtomicFileWriter(const QString &path, Links links, Durability durability)
    : m_path(path)
    , m_links(links)
    , m_durability(durability)
{
}

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

QString AtomicFileWriter::finalPath(const QString &path, Links links)
{
    if (links == Links::ReplaceLink)
        return path;
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    const QFileInfo link(path);
    const QString target = link.canonicalFilePath();
    // A link to nothing yet: the file it names is the one to make.
    return target.isEmpty() ? link.symLinkTarget() : target;
}

QString AtomicFileWriter::temporaryPath(const QString &path, Links links)
{
    return temporaryBeside(finalPath(path, links));
}

bool AtomicFileWriter::hasLeftoverTemporary(const QString &path, Links links)
{
    return isRegularFile(temporaryPath(path, links));
}

MaybeError AtomicFileWriter::removeLeftoverTemporary(const QString &path, Links links)
{
    const QString temporary = temporaryPath(path, links);
    if (isRegularFile(temporary) && ::unlink(QFile::encodeName(temporary).constData()) != 0 && errno != ENOENT)
        return StoreError::fromErrno(QStringLiteral("remove"), temporary, errno);
    return std::nullopt;
}

void AtomicFileWriter::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        // The temporary file exists from open() until the rename; only this writer made it.
        ::unlink(QFile::encodeName(m_temporary).constData());
    }
    m_buffer.clear();
}

MaybeError AtomicFileWriter::fail(StoreError error)
{
    discard();
    m_error = std::move(error);
    return m_error;
}

// The error that ended the writer before, or that there is no file to write.
MaybeError AtomicFileWriter::ready()
{
    if (m_error)
        return m_error;
    if (m_fd < 0)
        return fail(StoreError{kWriteAction, m_path, QStringLiteral("the file was not opened")});
    return std::nullopt;
}

void AtomicFileWriter::keepOwnerAndMode(int oldUid, int oldGid, unsigned oldMode)
{
    const auto uid = static_cast<uid_t>(oldUid);
    const auto gid = static_cast<gid_t>(oldGid);
    if (uid != ::geteuid() || gid != ::getegid()) {
        if (::fchown(m_fd, uid, gid) != 0) {
            const int reason = errno;
            // A user may still hand the file to a group of their own.
            [[maybe_unused]] const int group = ::fchown(m_fd, static_cast<uid_t>(-1), gid);
            m_notice = StoreError{QStringLiteral("keep the owner of"), m_path,
                                  systemText(reason)
                                      + QStringLiteral("; the new version is saved, and belongs to the user "
                                                       "who saved it"),
                                  reason};
        }
    }
    // After the owner: a change of owner may clear the set-ID bits.
    if (::fchmod(m_fd, static_cast<mode_t>(oldMode & 07777)) != 0 && !m_notice) {
        const int reason = errno;
        m_notice = StoreError{QStringLiteral("keep the permissions of"), m_path,
                              systemText(reason) + QStringLiteral("; the new version is saved with the usual ones"),
                              reason};
    }
}

MaybeError AtomicFileWriter::open()
{
    if (m_error)
        return m_error;
    m_final = finalPath(m_path, m_links);
    m_temporary = temporaryBeside(m_final);
    const QByteArray final = QFile::encodeName(m_final);

    struct stat old {};
    bool hasOld = false;
    if (::lstat(final.constData(), &old) == 0) {
        if (S_ISDIR(old.st_mode))
            return fail(StoreError::fromErrno(kWriteAction, m_path, EISDIR));
        if (S_ISREG(old.st_mode)) {
            // The rename would put a new file in place of a read-only one without asking,
            // so a file the user has made read-only is refused here, by the process's
            // effective rights.
            if (::faccessat(AT_FDCWD, final.constData(), W_OK, AT_EACCESS) != 0)
                return fail(StoreError::fromErrno(kWriteAction, m_path, errno));
            hasOld = true;
        } else if (!S_ISLNK(old.st_mode)) {
            return fail(StoreError{kWriteAction, m_path, QStringLiteral("it is not a regular file")});
        }
        // A link left here is one to be replaced by the new file.
    } else if (errno != ENOENT) {
        return fail(StoreError::fromErrno(kWriteAction, m_path, errno));
    }

    // A leftover of a killed run, or anything else a user put there, goes first: the new
    // file must be this writer's own. A link is removed, never followed.
    const QByteArray temporary = QFile::encodeName(m_temporary);
    struct stat leftover {};
    if (::lstat(temporary.constData(), &leftover) == 0) {
        if (!S_ISREG(leftover.st_mode) && !S_ISLNK(leftover.st_mode))
            return fail(StoreError{kWriteAction, m_temporary,
                                   QStringLiteral("it is in the way of the new version and is not a regular file")});
        if (::unlink(temporary.constData()) != 0)
            return fail(StoreError::fromErrno(kWriteAction, m_path, errno));
    }
    m_fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  hasOld ? 0600 : 0666);
    if (m_fd < 0)
        return fail(StoreError::fromErrno(kWriteAction, m_path, errno));
    if (hasOld)
        keepOwnerAndMode(static_cast<int>(old.st_uid), static_cast<int>(old.st_gid), old.st_mode);
    return std::nullopt;
}

MaybeError AtomicFileWriter::flushBuffer()
{
    if (m_buffer.isEmpty())
        return std::nullopt;
    const bool written = writeAll(m_fd, m_buffer.constData(), m_buffer.size());
    m_buffer.clear();
    if (!written)
        return fail(StoreError::fromErrno(kWriteAction, m_path, errno));
    return std::nullopt;
}

MaybeError AtomicFileWriter::write(const char *bytes, qint64 length)
{
    if (MaybeError error = ready())
        return error;
    if (m_buffer.size() + length <= kBufferBytes) {
        m_buffer.append(bytes, static_cast<qsizetype>(length));
        return std::nullopt;
    }
    if (MaybeError error = flushBuffer())
        return error;
    if (length < kBufferBytes) {
        m_buffer.append(bytes, static_cast<qsizetype>(length));
        return std::nullopt;
    }
    if (!writeAll(m_fd, bytes, length))
        return fail(StoreError::fromErrno(kWriteAction, m_path, errno));
    return std::nullopt;
}

MaybeError AtomicFileWriter::write(std::span<const iovec> pieces)
{
    if (MaybeError error = ready())
        return error;
    if (MaybeError error = flushBuffer())
        return error;
    if (!writeAllPieces(m_fd, pieces))
        return fail(StoreError::fromErrno(kWriteAction, m_path, errno));
    return std::nullopt;
}

MaybeError AtomicFileWriter::commit()
{
    if (MaybeError error = ready())
        return error;

    if (MaybeError error = flushBuffer())
        return error;
    // A failed sync means the data may never reach the disk, so it must stop the rename.
    const bool synced = m_durability == Durability::PowerCut;
    if (synced && fsyncRetrying(m_fd) != 0)
        return fail(StoreError::fromErrno(kWriteAction, m_path, errno));
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        const int reason = errno;
        ::unlink(QFile::encodeName(m_temporary).constData());
        return fail(StoreError::fromErrno(kWriteAction, m_path, reason));
    }
    if (::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_final).constData()) != 0) {
        const int reason = errno;
        ::unlink(QFile::encodeName(m_temporary).constData());
        return fail(StoreError::fromErrno(kWriteAction, m_path, reason));
    }
    m_replaced = true;
    if (!synced)
        return std::nullopt;

    // The rename lives in the folder; without this sync a power cut can bring the old
    // name back even though the program had gone on to use the new version.
    const QString folder = QFileInfo(m_final).absolutePath();
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        m_error = StoreError::fromErrno(kWriteAction, m_path, errno);
        return m_error;
    }
    const int folderSynced = fsyncRetrying(dir);
    const int reason = errno;
    ::close(dir);
    if (folderSynced != 0) {
        m_error = StoreError::fromErrno(kWriteAction, m_path, reason);
        return m_error;
    }
    return std::nullopt;
}

MaybeError replaceFile(const QString &path, const QByteArray &bytes, AtomicFileWriter::Links links)
{
    AtomicFileWriter writer(path, links);
    if (MaybeError error = writer.open())
        return error;
    if (MaybeError error = writer.write(bytes))
        return error;
    return writer.commit();
}

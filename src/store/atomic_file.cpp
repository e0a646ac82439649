#include "atomic_file.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kWriteAction = QStringLiteral("save");

// The reason a write or flush of `file` failed. A write the disk cuts short moves some of
// the bytes and then fails; Qt returns the short count without a text of its own ("Unknown
// error"), but the system's reason is still in errno, cleared before the call.
StoreError writeFailure(const QString &path, const QFileDevice &file, int reason)
{
    if (reason != 0)
        return StoreError::fromErrno(kWriteAction, path, reason);
    return StoreError{kWriteAction, path, file.errorString()};
}

int fsyncRetrying(int fd)
{
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result;
}

} // namespace

AtomicFileWriter::AtomicFileWriter(const QString &path)
    : m_path(path)
    , m_file(path)
{
    // Writing straight into the old file when no temporary file can be made would give up
    // the very promise of this class.
    m_file.setDirectWriteFallback(false);
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (m_file.isOpen())
        m_file.cancelWriting();
}

MaybeError AtomicFileWriter::fail(StoreError error)
{
    if (m_file.isOpen())
        m_file.cancelWriting();
    m_error = std::move(error);
    return m_error;
}

MaybeError AtomicFileWriter::open()
{
    if (m_error)
        return m_error;
    // QSaveFile would follow the name into a folder and fail there with a less clear text.
    if (QFileInfo(m_path).isDir())
        return fail(StoreError{kWriteAction, m_path, QStringLiteral("it is a folder, not a file")});
    // The rename would put a new file in place of a read-only one without asking, so a
    // file the user has made read-only is refused here, by the process's effective rights.
    const QByteArray native = QFile::encodeName(m_path);
    if (::faccessat(AT_FDCWD, native.constData(), F_OK, AT_EACCESS) == 0
        && ::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) != 0)
        return fail(StoreError::fromErrno(kWriteAction, m_path, errno));
    if (!m_file.open(QIODevice::WriteOnly))
        return fail(StoreError{kWriteAction, m_path, m_file.errorString()});
    m_opened = true;
    return std::nullopt;
}

MaybeError AtomicFileWriter::write(const char *bytes, qint64 length)
{
    if (m_error)
        return m_error;
    if (!m_opened)
        return fail(StoreError{kWriteAction, m_path, QStringLiteral("the file was not opened")});
    errno = 0;
    if (m_file.write(bytes, length) != length)
        return fail(writeFailure(m_path, m_file, errno));
    return std::nullopt;
}

MaybeError AtomicFileWriter::commit()
{
    if (m_error)
        return m_error;
    if (!m_opened)
        return fail(StoreError{kWriteAction, m_path, QStringLiteral("the file was not opened")});

    // QSaveFile buffers, and a full disk often shows only when the buffer goes out.
    errno = 0;
    if (!m_file.flush())
        return fail(writeFailure(m_path, m_file, errno));
    // QSaveFile syncs on commit too but ignores the result; a failed sync means the data
    // may never reach the disk, so it must stop the rename.
    if (fsyncRetrying(m_file.handle()) != 0)
        return fail(StoreError::fromErrno(kWriteAction, m_path, errno));
    if (!m_file.commit()) {
        m_error = StoreError{kWriteAction, m_path, m_file.errorString()};
        return m_error;
    }
    m_opened = false;
    m_replaced = true;

    // The rename lives in the folder; without this sync a power cut can bring the old
    // name back even though the program had gone on to use the new version.
    const QString folder = QFileInfo(m_path).absolutePath();
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        m_error = StoreError::fromErrno(kWriteAction, m_path, errno);
        return m_error;
    }
    const int synced = fsyncRetrying(dir);
    const int reason = errno;
    ::close(dir);
    if (synced != 0) {
        m_error = StoreError::fromErrno(kWriteAction, m_path, reason);
        return m_error;
    }
    return std::nullopt;
}

MaybeError replaceFile(const QString &path, const QByteArray &bytes)
{
    AtomicFileWriter writer(path);
    if (MaybeError error = writer.open())
        return error;
    if (MaybeError error = writer.write(bytes))
        return error;
    return writer.commit();
}

#include "record_file.h"

#include "write_loop.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <malloc.h>
#include <map>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads ahead this many records at a time: printing, the export and a topic's pick walk
// the file front to back one record at a time, and one large read beats thousands of
// small ones.
constexpr qint64 kReadAheadRecords = 256;

// The size of a large page on x86-64, and on arm64 with small pages of 4 KiB.
constexpr std::uintptr_t kLargePage = 2 << 20;

const QString kRead = QStringLiteral("read");
const QString kWriteTo = QStringLiteral("write to");

qint64 offsetOf(qint32 recordNo)
{
    return static_cast<qint64>(recordNo - 1) * static_cast<qint64>(VerseRecord::Size);
}

// Writes every byte or returns false with errno set.
bool pwriteAll(int fd, const uchar *buffer, size_t length, off_t offset)
{
    return writeLoop(length, [&](size_t done) {
        return ::pwrite(fd, buffer + done, length - done, offset + static_cast<off_t>(done));
    });
}

StoreError noSuchRecord(const QString &action, const QString &path, qint32 recordNo)
{
    return StoreError{action, path, QStringLiteral("record %1 does not exist").arg(recordNo)};
}

StoreError notARegularFile(const QString &path)
{
    return StoreError{QStringLiteral("open"), path, QStringLiteral("it is not a regular file")};
}

// The error of an open of `path` that failed with `errorNumber`. A socket cannot be opened
// at all, and its system reason ("No such device or address") would tell the user nothing,
// so anything under the name that is neither a file nor a folder is named for what it is not.
StoreError openError(const QString &action, const QString &path, int errorNumber)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
        return notARegularFile(path);
    return StoreError::fromErrno(action, path, errorNumber);
}

// A list read whole lands in fresh memory, which the system otherwise hands over a small
// page at a time, one fault each as the read fills it: thousands of them for a long list.
// Asked, it hands over the large pages that fit in the buffer, one fault each. Only
// advice: without large pages the buffer takes small ones.
void adviseLargePages(QByteArray &buffer)
{
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(buffer.data());
    const std::uintptr_t from = (start + page - 1) & ~(page - 1);
    const std::uintptr_t to = (start + static_cast<std::uintptr_t>(buffer.capacity())) & ~(page - 1);
    if (to >= from + kLargePage)
        ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
}

} // namespace

struct ShownRecords::Source {
    // The RecordFile's descriptor while it is open, -1 once it is closed.
    int fd = -1;
    qint32 count = 0;
    // The records the program wrote in place since they were shown, as they were before.
    std::map<qint32, std::array<uchar, VerseRecord::Size>> before;
};

ShownRecords::ShownRecords(std::shared_ptr<Source> source)
    : m_source(std::move(source))
{
}

qint32 ShownRecords::count() const
{
    return m_source ? m_source->count : 0;
}

bool ShownRecords::copyRecord(qint32 index, std::span<uchar, VerseRecord::Size> out) const
{
    std::fill(out.begin(), out.end(), uchar(0));
    if (index < 0 || index >= count())
        return false;
    if (const auto kept = m_source->before.find(index); kept != m_source->before.end()) {
        std::copy(kept->second.begin(), kept->second.end(), out.begin());
        return true;
    }
    if (m_source->fd < 0)
        return false;
    // Each record is read as it is asked for, never kept: the grid asks only for the few
    // rows on screen, and a read afresh sees a cut another program made since.
    const ssize_t got = preadAll(m_source->fd, out.data(), out.size(),
                                 static_cast<off_t>(index) * static_cast<off_t>(VerseRecord::Size));
    if (got == static_cast<ssize_t>(out.size()))
        return true;
    std::fill(out.begin(), out.end(), uchar(0));
    return false;
}

void returnLargeBuffersToSystem()
{
    // A fixed threshold also keeps the library from adjusting it on its own.
    ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}

RecordFile::RecordFile(int fd, QString path, bool readOnly)
    : m_fd(fd)
    , m_path(std::move(path))
    , m_readOnly(readOnly)
{
}

RecordFile::~RecordFile()
{
    for (const std::weak_ptr<ShownRecords::Source> &held : m_shown) {
        if (const std::shared_ptr<ShownRecords::Source> source = held.lock())
            source->fd = -1;
    }
    ::close(m_fd);
}

Expected<std::unique_ptr<RecordFile>> RecordFile::open(const QString &path)
{
    // Without O_NONBLOCK a pipe under the name would wait for a writer, before the check
    // of what was opened could refuse it.
    const QByteArray native = QFile::encodeName(path);
    int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    bool readOnly = false;
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        // A list the user may read but not write still shows its verses.
        const int reason = errno;
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        readOnly = fd >= 0;
        if (fd < 0)
            errno = reason;
    }
    if (fd < 0)
        return openError(QStringLiteral("open"), path, errno);
    // A folder can be opened read-only but never for writing, so O_RDWR already refuses
    // one; a device or pipe under the name would still pass, and is no record file.
    return checkedRecordFile(fd, path, readOnly);
}

Expected<std::unique_ptr<RecordFile>> RecordFile::openToRead(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return openError(kRead, path, errno);
    return checkedRecordFile(fd, path, true);
}

Expected<std::unique_ptr<RecordFile>> RecordFile::checkedRecordFile(int fd, const QString &path, bool readOnly)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return notARegularFile(path);
    }
    auto file = std::unique_ptr<RecordFile>(new RecordFile(fd, path, readOnly));
    Expected<State> state = file->stateNow(kRead);
    if (!state)
        return state.error();
    file->m_read = *state;
    return file;
}

MaybeError RecordFile::deleteFile(const QString &path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        return StoreError::fromErrno(QStringLiteral("delete"), path, errno);
    return std::nullopt;
}

StoreError RecordFile::systemError(const QString &action, int errorNumber) const
{
    return StoreError::fromErrno(action, m_path, errorNumber);
}

Expected<RecordFile::State> RecordFile::stateNow(const QString &action) const
{
    struct stat info {};
    if (::fstat(m_fd, &info) != 0)
        return systemError(action, errno);
    return State{static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino),
                 static_cast<qint64>(info.st_size), static_cast<qint64>(info.st_mtim.tv_sec),
                 static_cast<qint64>(info.st_mtim.tv_nsec)};
}

MaybeError RecordFile::checkUnchanged() const
{
    const Expected<State> now = stateNow(kWriteTo);
    if (!now)
        return now.error();
    struct stat named {};
    if (::stat(QFile::encodeName(m_path).constData(), &named) != 0
        || static_cast<quint64>(named.st_dev) != now->device || static_cast<quint64>(named.st_ino) != now->inode)
        return StoreError{QStringLiteral("save to"), m_path,
                          QStringLiteral("another program replaced or removed the file while it was open here, "
                                         "so nothing was saved"),
                          ESTALE};
    // Every write and every cut sets the time of the last change of the contents, so a
    // file of the same length written in place shows by it as well. The time of the last
    // change of any kind would also move when the user makes the file read-only or a
    // backup links it, neither of which changes a record.
    if (!(*now == m_read))
        return changedElsewhere(QStringLiteral("save to"), m_path);
    return std::nullopt;
}

bool RecordFile::stale(const StoreError &error)
{
    return error.errorNumber == ESTALE;
}

StoreError RecordFile::changedElsewhere(const QString &action, const QString &path)
{
    return StoreError{action, path,
                      QStringLiteral("another program changed the file while it was open here, so nothing was saved"),
                      ESTALE};
}

void RecordFile::dropReadAhead() const
{
    m_readAhead.clear();
    m_readAheadOffset = -1;
}

Expected<qint32> RecordFile::count() const
{
    const Expected<State> now = stateNow(kRead);
    if (!now)
        return now.error();
    const qint64 records = now->size / static_cast<qint64>(VerseRecord::Size);
    if (records > std::numeric_limits<qint32>::max())
        return StoreError{kRead, m_path, QStringLiteral("the file is too large")};
    return static_cast<qint32>(records);
}

Expected<qint32> RecordFile::recount()
{
    const Expected<State> now = stateNow(kRead);
    if (!now)
        return now.error();
    m_read = *now;
    return count();
}

MaybeError RecordFile::read(qint32 recordNo, VerseRecord &into) const
{
    const Expected<std::span<const uchar>> run = storedRun(recordNo);
    if (!run)
        return run.error();
    VerseRecord::decode(run->first<VerseRecord::Size>(), into);
    return std::nullopt;
}

Expected<std::span<const uchar>> RecordFile::storedRun(qint32 recordNo) const
{
    if (recordNo < 1)
        return noSuchRecord(kRead, m_path, recordNo);

    const qint64 offset = offsetOf(recordNo);
    const qint64 size = static_cast<qint64>(VerseRecord::Size);
    const bool cached = m_readAheadOffset >= 0 && offset >= m_readAheadOffset
        && offset + size <= m_readAheadOffset + static_cast<qint64>(m_readAhead.size());
    if (!cached) {
        m_readAhead.resize(static_cast<size_t>(size * kReadAheadRecords));
        const ssize_t got = preadAll(m_fd, m_readAhead.data(), m_readAhead.size(), offset);
        if (got < 0) {
            const int reason = errno;
            dropReadAhead();
            return systemError(kRead, reason);
        }
        // Past the end of the file the record is zeros: pad the run to a whole record.
        const size_t kept = std::max<size_t>(static_cast<size_t>(got), VerseRecord::Size);
        std::fill(m_readAhead.begin() + got, m_readAhead.begin() + static_cast<qint64>(kept), uchar(0));
        m_readAhead.resize(kept);
        m_readAheadOffset = offset;
    }
    const qint64 at = offset - m_readAheadOffset;
    // A piece shorter than a record at the end of the run is left for the next call, which
    // reads it afresh and pads it.
    const qint64 whole = (static_cast<qint64>(m_readAhead.size()) - at) / size;
    return std::span<const uchar>(m_readAhead.data() + at, static_cast<size_t>(whole * size));
}

MaybeError RecordFile::readRecords(qint32 count, QByteArray &into, qint32 spare) const
{
    const qsizetype size = static_cast<qsizetype>(VerseRecord::Size);
    const qsizetype length = static_cast<qsizetype>(std::max(count, 0)) * size;
    into.reserve(length + static_cast<qsizetype>(std::max(spare, 0)) * size);
    into.resize(length);
    adviseLargePages(into);
    const ssize_t got = preadAll(m_fd, into.data(), static_cast<size_t>(length), 0);
    if (got < 0) {
        into.clear();
        return systemError(kRead, errno);
    }
    std::fill(into.begin() + got, into.end(), '\0');
    return std::nullopt;
}

MaybeError RecordFile::showRecords(qint32 count, ShownRecords &into) const
{
    into = ShownRecords();
    const Expected<qint32> whole = this->count();
    if (!whole)
        return whole.error();
    auto source = std::make_shared<ShownRecords::Source>();
    source->fd = m_fd;
    source->count = std::clamp(count, 0, *whole);
    std::erase_if(m_shown, [](const std::weak_ptr<ShownRecords::Source> &held) { return held.expired(); });
    m_shown.push_back(source);
    into = ShownRecords(std::move(source));
    return std::nullopt;
}

void RecordFile::keepShown(qint32 index, std::span<const uchar, VerseRecord::Size> before) const
{
    std::erase_if(m_shown, [&](const std::weak_ptr<ShownRecords::Source> &held) {
        const std::shared_ptr<ShownRecords::Source> source = held.lock();
        if (source && index < source->count && !source->before.contains(index))
            std::copy(before.begin(), before.end(), source->before[index].begin());
        return !source;
    });
}

MaybeError RecordFile::write(qint32 recordNo, const VerseRecord &from)
{
    if (recordNo < 1)
        return noSuchRecord(kWriteTo, m_path, recordNo);
    if (m_readOnly)
        return systemError(kWriteTo, EACCES);
    if (MaybeError error = checkUnchanged())
        return error;
    dropReadAhead();

    const qint64 oldSize = m_read.size;
    const off_t offset = static_cast<off_t>(offsetOf(recordNo));
    // Keep the bytes this write covers, so a failure halfway can put them back, and the
    // grid can go on showing them.
    std::array<uchar, VerseRecord::Size> old{};
    const ssize_t oldCount = offset < oldSize ? preadAll(m_fd, old.data(), old.size(), offset) : 0;
    if (oldCount == static_cast<ssize_t>(old.size()))
        keepShown(recordNo - 1, old);

    std::array<uchar, VerseRecord::Size> bytes{};
    from.encode(bytes);
    const bool written = pwriteAll(m_fd, bytes.data(), bytes.size(), offset);
    const int reason = errno;
    if (!written) {
        // Best effort: the old bytes sit in blocks the file already owns, so putting them
        // back and cutting the file to its old length succeed even on a full disk.
        if (oldCount > 0)
            pwriteAll(m_fd, old.data(), static_cast<size_t>(oldCount), offset);
        [[maybe_unused]] const int cut = ::ftruncate(m_fd, static_cast<off_t>(oldSize));
    }
    // This program's own change is part of the file as read; a length other than the one
    // the write leaves means another program changed the file meanwhile, and the next
    // write is refused for it.
    const qint64 expected = written ? std::max<qint64>(oldSize, offset + static_cast<qint64>(bytes.size())) : oldSize;
    if (const Expected<State> now = stateNow(kWriteTo); now && now->size == expected)
        m_read = *now;
    if (!written)
        return systemError(kWriteTo, reason);
    return std::nullopt;
}

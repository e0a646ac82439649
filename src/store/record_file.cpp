#include "record_file.h"

#include "write_loop.h"

#include <QFile>

#include <algorithm>
#include <limits>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads ahead this many records at a time: printing, the export and a topic's pick walk
// the file front to back one record at a time, and one large read beats thousands of
// small ones.
constexpr qint64 kReadAheadRecords = 256;

qint64 offsetOf(qint32 recordNo)
{
    return static_cast<qint64>(recordNo - 1) * static_cast<qint64>(VerseRecord::Size);
}

// pread/pwrite until done, retrying interrupted calls; returns bytes moved or -1.
ssize_t preadAll(int fd, uchar *buffer, size_t length, off_t offset)
{
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, buffer + done, length - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Writes every byte or returns false with errno set.
bool pwriteAll(int fd, const uchar *buffer, size_t length, off_t offset)
{
    return writeLoop(length, [&](size_t done) {
        return ::pwrite(fd, buffer + done, length - done, offset + static_cast<off_t>(done));
    });
}

} // namespace

RecordFile::RecordFile(int fd, QString path, bool readOnly)
    : m_fd(fd)
    , m_path(std::move(path))
    , m_readOnly(readOnly)
{
}

RecordFile::~RecordFile()
{
    ::close(m_fd);
}

Expected<std::unique_ptr<RecordFile>> RecordFile::open(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    bool readOnly = false;
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        // A list the user may read but not write still shows its verses.
        const int reason = errno;
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        readOnly = fd >= 0;
        if (fd < 0)
            errno = reason;
    }
    if (fd < 0)
        return StoreError::fromErrno(QStringLiteral("open"), path, errno);
    // A folder can be opened read-only but never for writing, so O_RDWR already refuses
    // one; a device or pipe under the name would still pass, and is no record file.
    return checkedRecordFile(fd, path, readOnly);
}

Expected<std::unique_ptr<RecordFile>> RecordFile::openToRead(const QString &path)
{
    // Without O_NONBLOCK a pipe under the name would wait for a writer before the check
    // below could refuse it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return StoreError::fromErrno(QStringLiteral("read"), path, errno);
    return checkedRecordFile(fd, path, true);
}

Expected<std::unique_ptr<RecordFile>> RecordFile::checkedRecordFile(int fd, const QString &path, bool readOnly)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return StoreError{QStringLiteral("open"), path, QStringLiteral("it is not a regular file")};
    }
    return std::unique_ptr<RecordFile>(new RecordFile(fd, path, readOnly));
}

MaybeError RecordFile::deleteFile(const QString &path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        return StoreError::fromErrno(QStringLiteral("delete"), path, errno);
    return std::nullopt;
}

MaybeError RecordFile::checkStillNamed() const
{
    struct stat open {};
    if (::fstat(m_fd, &open) != 0)
        return StoreError::fromErrno(QStringLiteral("write to"), m_path, errno);
    struct stat named {};
    if (::stat(QFile::encodeName(m_path).constData(), &named) == 0 && named.st_dev == open.st_dev
        && named.st_ino == open.st_ino)
        return std::nullopt;
    return StoreError{QStringLiteral("save to"), m_path,
                      QStringLiteral("another program replaced or removed the file while it was open here, "
                                     "so nothing was saved"),
                      ESTALE};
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
    struct stat info {};
    if (::fstat(m_fd, &info) != 0)
        return StoreError::fromErrno(QStringLiteral("read"), m_path, errno);
    const qint64 records = static_cast<qint64>(info.st_size) / static_cast<qint64>(VerseRecord::Size);
    if (records > std::numeric_limits<qint32>::max())
        return StoreError{QStringLiteral("read"), m_path, QStringLiteral("the file is too large")};
    return static_cast<qint32>(records);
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
        return StoreError{QStringLiteral("read"), m_path, QStringLiteral("record %1 does not exist").arg(recordNo)};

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
            return StoreError::fromErrno(QStringLiteral("read"), m_path, reason);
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
    const ssize_t got = preadAll(m_fd, reinterpret_cast<uchar *>(into.data()), static_cast<size_t>(length), 0);
    if (got < 0) {
        into.clear();
        return StoreError::fromErrno(QStringLiteral("read"), m_path, errno);
    }
    std::fill(into.begin() + got, into.end(), '\0');
    return std::nullopt;
}

void returnLargeBuffersToSystem()
{
    // A fixed threshold also keeps the library from adjusting it on its own.
    ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}

namespace {

// Reading a page of a mapping that lies wholly past the end of its file raises SIGBUS.
// A read through a mapping arms a guard on its own thread for the bytes it reads; the
// handler jumps back to the read for a fault inside them, which then fails, and leaves
// every other SIGBUS to the action that was there before, so a real fault still ends the
// program loudly.
struct BusGuard {
    sigjmp_buf jump;
    const uchar *begin = nullptr;
    const uchar *end = nullptr;
};

thread_local BusGuard *t_busGuard = nullptr;
struct sigaction g_previousBusAction {};

void onBusError(int signal, siginfo_t *info, void *context)
{
    BusGuard *const guard = t_busGuard;
    const auto *at = static_cast<const uchar *>(info->si_addr);
    if (guard && at >= guard->begin && at < guard->end)
        siglongjmp(guard->jump, 1);
    // Not a guarded read: the action before this one takes the signal. A fault the
    // system raised repeats on return and reaches it with its own address; a signal
    // another process sent is raised again, and waits until this handler returns.
    ::sigaction(SIGBUS, &g_previousBusAction, nullptr);
    if (info->si_code <= 0)
        ::raise(signal);
    (void)context;
}

// Installs the handler once for the whole process.
void guardBusErrors()
{
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, &g_previousBusAction) == 0;
    }();
    (void)installed;
}

// Copies `count` bytes from `from`, which lie in [begin, end) of a mapping, into `into`.
// With `into` null, `from` is the start of a page of a writable mapping, and each page of
// the bytes has its first byte written over with itself instead, so a private mapping
// keeps its own copy of it. False when a page of them no longer exists. Nothing here may
// need undoing when the handler jumps back, so the guarded part holds no object with a
// destructor and calls no function at all.
bool guardedAccess(const uchar *from, std::size_t count, uchar *into, const uchar *begin, const uchar *end)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    BusGuard guard;
    guard.begin = begin;
    guard.end = end;
    BusGuard *const outer = t_busGuard;
    if (sigsetjmp(guard.jump, 1) != 0) {
        t_busGuard = outer;
        return false;
    }
    t_busGuard = &guard;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    volatile uchar *bytes = const_cast<uchar *>(from);
    if (into) {
        for (std::size_t i = 0; i < count; ++i)
            into[i] = bytes[i];
    } else {
        for (std::size_t at = 0; at < count; at += page)
            bytes[at] = bytes[at];
    }
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_busGuard = outer;
    return true;
}

} // namespace

// A private writable mapping: its pages show the file until one is written to, and from
// then on hold their own copy. Touching the pages a write to the file is about to cover
// keeps what they held before it.
struct MappedRecords::Mapping {
    uchar *base = nullptr;
    std::size_t length = 0;

    ~Mapping() { ::munmap(base, length); }
    // False when the file no longer holds the pages to keep.
    bool keep(qint64 offset, std::size_t count)
    {
        if (offset < 0 || static_cast<std::size_t>(offset) >= length || count == 0)
            return true;
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        const std::size_t start = static_cast<std::size_t>(offset) / page * page;
        const std::size_t end = std::min(length, static_cast<std::size_t>(offset) + count);
        return guardedAccess(base + start, end - start, nullptr, base, base + length);
    }
};

MappedRecords::MappedRecords(std::shared_ptr<Mapping> mapping)
    : m_mapping(std::move(mapping))
    , m_base(m_mapping ? m_mapping->base : nullptr)
    , m_length(m_mapping ? m_mapping->length : 0)
{
}

bool MappedRecords::copyRecord(qint32 index, std::span<uchar, VerseRecord::Size> out) const
{
    std::fill(out.begin(), out.end(), uchar(0));
    if (index < 0 || index >= count())
        return false;
    const uchar *from = m_base + static_cast<std::size_t>(index) * VerseRecord::Size;
    if (guardedAccess(from, out.size(), out.data(), m_base, m_base + m_length))
        return true;
    std::fill(out.begin(), out.end(), uchar(0));
    return false;
}

MaybeError RecordFile::keepMapped(qint64 offset, std::size_t count) const
{
    struct stat info {};
    if (::fstat(m_fd, &info) != 0)
        return StoreError::fromErrno(QStringLiteral("write to"), m_path, errno);
    bool whole = true;
    std::erase_if(m_mappings, [&](const std::weak_ptr<MappedRecords::Mapping> &held) {
        const std::shared_ptr<MappedRecords::Mapping> mapping = held.lock();
        // The program never shortens a file it has mapped: one shorter than a mapping was
        // cut by another program, and a write would go over what it put there.
        if (mapping)
            whole = whole && mapping->length <= static_cast<std::size_t>(info.st_size) && mapping->keep(offset, count);
        return !mapping;
    });
    if (!whole)
        return changedElsewhere(QStringLiteral("save to"), m_path);
    return std::nullopt;
}

MaybeError RecordFile::mapRecords(qint32 count, MappedRecords &into) const
{
    into = MappedRecords();
    struct stat info {};
    if (::fstat(m_fd, &info) != 0)
        return StoreError::fromErrno(QStringLiteral("read"), m_path, errno);
    // Only whole records the file holds are mapped: a page past its end cannot be read.
    const qint64 whole = std::min<qint64>(std::max(count, 0), static_cast<qint64>(info.st_size) / VerseRecord::Size);
    const auto length = static_cast<std::size_t>(whole) * VerseRecord::Size;
    if (length == 0)
        return std::nullopt;
    guardBusErrors();
    void *base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE, m_fd, 0);
    if (base == MAP_FAILED)
        return StoreError::fromErrno(QStringLiteral("read"), m_path, errno);
    auto mapping = std::make_shared<MappedRecords::Mapping>();
    mapping->base = static_cast<uchar *>(base);
    mapping->length = length;
    m_mappings.push_back(mapping);
    into = MappedRecords(std::move(mapping));
    return std::nullopt;
}

MaybeError RecordFile::write(qint32 recordNo, const VerseRecord &from)
{
    if (recordNo < 1)
        return StoreError{QStringLiteral("write to"), m_path,
                          QStringLiteral("record %1 does not exist").arg(recordNo)};
    if (m_readOnly)
        return StoreError::fromErrno(QStringLiteral("write to"), m_path, EACCES);
    if (MaybeError error = checkStillNamed())
        return error;
    dropReadAhead();
    if (MaybeError error = keepMapped(offsetOf(recordNo), VerseRecord::Size))
        return error;

    struct stat info {};
    if (::fstat(m_fd, &info) != 0)
        return StoreError::fromErrno(QStringLiteral("write to"), m_path, errno);
    const off_t oldSize = info.st_size;
    const off_t offset = static_cast<off_t>(offsetOf(recordNo));

    // Keep the bytes this write covers, so a failure halfway can put them back.
    std::array<uchar, VerseRecord::Size> old{};
    const ssize_t oldCount = offset < oldSize ? preadAll(m_fd, old.data(), old.size(), offset) : 0;

    std::array<uchar, VerseRecord::Size> bytes{};
    from.encode(bytes);
    if (pwriteAll(m_fd, bytes.data(), bytes.size(), offset))
        return std::nullopt;

    const int reason = errno;
    // Best effort: the old bytes sit in blocks the file already owns, so putting them back
    // and cutting the file to its old length succeed even on a full disk.
    if (oldCount > 0)
        pwriteAll(m_fd, old.data(), static_cast<size_t>(oldCount), offset);
    [[maybe_unused]] const int cut = ::ftruncate(m_fd, oldSize);
    return StoreError::fromErrno(QStringLiteral("write to"), m_path, reason);
}

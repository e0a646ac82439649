/*
 * Defines write, pwrite, pwrite64 and writev in the test program, so calls reach these versions
 * first and pass on to the C library's. Each asks FailingWrites whether to fail, and write and
 * writev also ask ShortWrites how much to move. Both classes publish an object through a global
 * pointer and act on the thread that made it, one object of each kind at a time. FileSizeLimit
 * works apart from this, through the kernel's own limit.
 */
#include "write_faults.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (::getrlimit(RLIMIT_FSIZE, &m_old) != 0)
        return;
    // Only the soft limit is changed, since an ordinary process could not raise a lowered hard
    // limit again afterwards.
    rlimit limit = m_old;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    if (m_old.rlim_max != RLIM_INFINITY && limit.rlim_cur > m_old.rlim_max)
        return;
    m_active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (m_active)
        ::setrlimit(RLIMIT_FSIZE, &m_old);
    // Runs even when no limit was set, because the constructor replaced the handler before it
    // tried.
    std::signal(SIGXFSZ, m_oldHandler);
}

namespace {
std::atomic<FailingWrites *> g_active{nullptr};
} // namespace

FailingWrites::FailingWrites(int failAt, Mode mode, int error)
    : m_failAt(failAt)
    , m_mode(mode)
    , m_error(error)
    , m_thread(static_cast<unsigned long>(::pthread_self()))
{
    g_active.store(this);
}

FailingWrites::~FailingWrites()
{
    g_active.store(nullptr);
}

bool FailingWrites::shouldFail(int fd)
{
    FailingWrites *self = g_active.load();
    // The counters are plain ints; this check keeps their updates to one thread.
    if (!self || static_cast<unsigned long>(::pthread_self()) != self->m_thread)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    ++self->m_seen;
    // With failAt 2, OnlyThat fails the second write alone, and FromThenOn the second, the third
    // and so on.
    const bool fail = self->m_seen == self->m_failAt
        || (self->m_mode == FromThenOn && self->m_seen > self->m_failAt);
    if (!fail)
        return false;
    ++self->m_failed;
    errno = self->m_error;
    return true;
}

namespace {
std::atomic<ShortWrites *> g_short{nullptr};
} // namespace

ShortWrites::ShortWrites(qsizetype most)
    : m_most(static_cast<size_t>(most))
    , m_thread(static_cast<unsigned long>(::pthread_self()))
{
    g_short.store(this);
}

ShortWrites::~ShortWrites()
{
    g_short.store(nullptr);
}

size_t ShortWrites::allowed(int fd, size_t length)
{
    const ShortWrites *self = g_short.load();
    if (!self || static_cast<unsigned long>(::pthread_self()) != self->m_thread || length <= self->m_most)
        return length;
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? self->m_most : length;
}

namespace {
template <class Fn>
Fn next(const char *name)
{
    // RTLD_NEXT skips this program's own definitions; a plain lookup would find them again and
    // recurse without end.
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" {

ssize_t write(int fd, const void *buffer, size_t length)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t)>("write");
    if (FailingWrites::shouldFail(fd))
        return -1;
    return real(fd, buffer, ShortWrites::allowed(fd, length));
}

// ShortWrites is not asked here, so a positioned write keeps its full length.
ssize_t pwrite(int fd, const void *buffer, size_t length, off_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    if (FailingWrites::shouldFail(fd))
        return -1;
    return real(fd, buffer, length, offset);
}

ssize_t pwrite64(int fd, const void *buffer, size_t length, off64_t offset)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64");
    if (FailingWrites::shouldFail(fd))
        return -1;
    return real(fd, buffer, length, offset);
}

ssize_t writev(int fd, const struct iovec *vector, int count)
{
    static const auto real = next<ssize_t (*)(int, const struct iovec *, int)>("writev");
    if (FailingWrites::shouldFail(fd))
        return -1;
    size_t total = 0;
    for (int i = 0; i < count; ++i)
        total += vector[i].iov_len;
    const size_t most = ShortWrites::allowed(fd, total);
    if (most == total)
        return real(fd, vector, count);
    // The pieces that fit within the short write, the last one cut.
    std::vector<iovec> pieces;
    // Pieces of 3, 5 and 4 bytes with 6 allowed become 3 and 3. Each iovec is copied before it is
    // cut, so the caller's array stays as it was.
    for (size_t left = most; left > 0 && pieces.size() < static_cast<size_t>(count);) {
        iovec piece = vector[pieces.size()];
        piece.iov_len = std::min(piece.iov_len, left);
        left -= piece.iov_len;
        pieces.push_back(piece);
    }
    return real(fd, pieces.data(), static_cast<int>(pieces.size()));
}

} // extern "C"

#include "write_faults.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (::getrlimit(RLIMIT_FSIZE, &m_old) != 0)
        return;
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
    if (!self || static_cast<unsigned long>(::pthread_self()) != self->m_thread)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    ++self->m_seen;
    const bool fail = self->m_seen == self->m_failAt
        || (self->m_mode == FromThenOn && self->m_seen > self->m_failAt);
    if (!fail)
        return false;
    ++self->m_failed;
    errno = self->m_error;
    return true;
}

namespace {
template <class Fn>
Fn next(const char *name)
{
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}
} // namespace

extern "C" {

ssize_t write(int fd, const void *buffer, size_t length)
{
    static const auto real = next<ssize_t (*)(int, const void *, size_t)>("write");
    if (FailingWrites::shouldFail(fd))
        return -1;
    return real(fd, buffer, length);
}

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
    return real(fd, vector, count);
}

} // extern "C"

/*
 * Defines the C library's file-changing functions so that calls to them pass through here before
 * the real ones run. Once arm() has set the shared state, each wrapper reports its call to step(),
 * directly when it has a path or through fdStep() when it has a descriptor, and then either passes
 * the call on or dies. step() records the call and decides whether this is the one to die at. The
 * write wrappers differ from the rest in that they send half of their data through the real
 * function before a torn kill.
 */
#include "kill_points.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// False until arm(), so what the process does before then passes through unrecorded.
bool g_armed = false;
int g_killAt = 0;
bool g_torn = false;
// Both the log and the counter: its size after an append is the number of the step just seen.
QStringList g_steps;

// RTLD_NEXT finds the definition after this one in the search order. Calling the function by its
// plain name would come back to the wrapper and recurse without end. Each wrapper keeps the result
// in a static, so the lookup happens once per function.
template <class Fn>
Fn real(const char *name)
{
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

// A descriptor that fstat rejects counts as not regular, so the real call still runs and reports
// the error itself.
bool isRegular(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

QString fileOf(int fd)
{
    char link[4096];
    // readlink adds no terminating zero, so the text is taken by its returned length.
    const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
    return length > 0 ? QFileInfo(QString::fromLocal8Bit(link, length)).fileName() : QStringLiteral("?");
}

// Counts one step; true when the process is to die at it, torn, once the half is written.
// An untorn kill comes here and now.
bool step(const char *call, const QString &file, qint64 bytes = -1)
{
    if (!g_armed)
        return false;
    QString name = QLatin1String(call) + u' ' + QFileInfo(file).fileName();
    // The default of -1 means the call has no byte count; a write of 0 bytes still gets its " 0".
    if (bytes >= 0)
        name += QStringLiteral(" %1").arg(bytes);
    g_steps.append(name);
    // The append comes first, so the first step compares as 1. A g_killAt of 0 therefore never
    // matches, and the run only counts.
    if (static_cast<int>(g_steps.size()) != g_killAt)
        return false;
    if (!g_torn)
        ::raise(SIGKILL);
    // Only a torn kill gets this far. Wrappers with no data to halve die at once on true, before
    // their real call, so for them torn and untorn leave the same files.
    return true;
}

bool fdStep(const char *call, int fd, qint64 bytes = -1)
{
    return isRegular(fd) && step(call, fileOf(fd), bytes);
}

qint64 total(const iovec *vector, int count)
{
    qint64 bytes = 0;
    for (int i = 0; i < count; ++i)
        bytes += static_cast<qint64>(vector[i].iov_len);
    return bytes;
}

// SIGKILL cannot be caught, so no destructor or buffer flush runs and adds to what is on disk. The
// _exit keeps the promise not to return.
[[noreturn]] void die()
{
    ::raise(SIGKILL);
    ::_exit(137);
}

// The first half of the data, for a torn write.
std::vector<iovec> firstHalf(const iovec *vector, int count)
{
    std::size_t total = 0;
    for (int i = 0; i < count; ++i)
        total += vector[i].iov_len;
    std::size_t left = total / 2;
    std::vector<iovec> half;
    for (int i = 0; i < count && left > 0; ++i) {
        // Whole pieces are taken in order until the half runs out inside one. Pieces of 10 and 30
        // bytes make 40, so 20 are left to take: all 10 of the first, then 10 of the second. An
        // odd total rounds down.
        const std::size_t take = std::min(left, vector[i].iov_len);
        half.push_back({vector[i].iov_base, take});
        left -= take;
    }
    return half;
}

bool changesOnOpen(int flags)
{
    // O_TMPFILE shares a bit with O_DIRECTORY, so all its bits must be present; a plain non-zero
    // test would count the opening of a folder as a step.
    return (flags & (O_CREAT | O_TRUNC)) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

} // namespace

namespace killpoints {

void arm(int killAt, bool torn)
{
    g_killAt = killAt;
    g_torn = torn;
    g_steps.clear();
    // Armed last, after the old names are cleared, so numbering starts again at 1 under the new
    // settings.
    g_armed = true;
}

QStringList steps()
{
    return g_steps;
}

} // namespace killpoints

extern "C" {

ssize_t write(int fd, const void *buffer, size_t length)
{
    static const auto next = real<ssize_t (*)(int, const void *, size_t)>("write");
    if (fdStep("write", fd, static_cast<qint64>(length))) {
        // Goes to the real function, so the half is not counted as a step of its own. A write of
        // 471 bytes puts down 235.
        next(fd, buffer, length / 2);
        die();
    }
    return next(fd, buffer, length);
}

ssize_t pwrite(int fd, const void *buffer, size_t length, off_t offset)
{
    static const auto next = real<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    if (fdStep("pwrite", fd, static_cast<qint64>(length))) {
        // The half lands at the caller's offset; beyond it an existing file keeps its old bytes.
        next(fd, buffer, length / 2, offset);
        die();
    }
    return next(fd, buffer, length, offset);
}

ssize_t pwrite64(int fd, const void *buffer, size_t length, off64_t offset)
{
    static const auto next = real<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64");
    // Recorded without the 64, as in the other 64-bit variants, so a step has the same name
    // whichever variant the caller was built to use.
    if (fdStep("pwrite", fd, static_cast<qint64>(length))) {
        next(fd, buffer, length / 2, offset);
        die();
    }
    return next(fd, buffer, length, offset);
}

ssize_t writev(int fd, const struct iovec *vector, int count)
{
    static const auto next = real<ssize_t (*)(int, const struct iovec *, int)>("writev");
    if (fdStep("writev", fd, total(vector, count))) {
        const std::vector<iovec> half = firstHalf(vector, count);
        next(fd, half.data(), static_cast<int>(half.size()));
        die();
    }
    return next(fd, vector, count);
}

ssize_t pwritev(int fd, const struct iovec *vector, int count, off_t offset)
{
    static const auto next = real<ssize_t (*)(int, const struct iovec *, int, off_t)>("pwritev");
    if (fdStep("pwritev", fd, total(vector, count))) {
        const std::vector<iovec> half = firstHalf(vector, count);
        next(fd, half.data(), static_cast<int>(half.size()), offset);
        die();
    }
    return next(fd, vector, count, offset);
}

ssize_t pwritev64(int fd, const struct iovec *vector, int count, off64_t offset)
{
    static const auto next = real<ssize_t (*)(int, const struct iovec *, int, off64_t)>("pwritev64");
    if (fdStep("pwritev", fd, total(vector, count))) {
        const std::vector<iovec> half = firstHalf(vector, count);
        next(fd, half.data(), static_cast<int>(half.size()), offset);
        die();
    }
    return next(fd, vector, count, offset);
}

int ftruncate(int fd, off_t length)
{
    static const auto next = real<int (*)(int, off_t)>("ftruncate");
    if (fdStep("ftruncate", fd))
        die();
    return next(fd, length);
}

int ftruncate64(int fd, off64_t length)
{
    static const auto next = real<int (*)(int, off64_t)>("ftruncate64");
    if (fdStep("ftruncate", fd))
        die();
    return next(fd, length);
}

int fchmod(int fd, mode_t mode)
{
    static const auto next = real<int (*)(int, mode_t)>("fchmod");
    if (fdStep("fchmod", fd))
        die();
    return next(fd, mode);
}

int fchown(int fd, uid_t owner, gid_t group)
{
    static const auto next = real<int (*)(int, uid_t, gid_t)>("fchown");
    if (fdStep("fchown", fd))
        die();
    return next(fd, owner, group);
}

int rename(const char *from, const char *to)
{
    static const auto next = real<int (*)(const char *, const char *)>("rename");
    // Named after the source, which for a replace is the temporary file; renameat and renameat2
    // record the same word.
    if (step("rename", QString::fromLocal8Bit(from)))
        die();
    return next(from, to);
}

int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    static const auto next = real<int (*)(int, const char *, int, const char *)>("renameat");
    if (step("rename", QString::fromLocal8Bit(from)))
        die();
    return next(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    static const auto next = real<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2");
    if (step("rename", QString::fromLocal8Bit(from)))
        die();
    return next(fromDir, from, toDir, to, flags);
}

int link(const char *from, const char *to)
{
    static const auto next = real<int (*)(const char *, const char *)>("link");
    // Named after the new entry, since that is what the call adds to the folder.
    if (step("link", QString::fromLocal8Bit(to)))
        die();
    return next(from, to);
}

int linkat(int fromDir, const char *from, int toDir, const char *to, int flags)
{
    static const auto next = real<int (*)(int, const char *, int, const char *, int)>("linkat");
    if (step("link", QString::fromLocal8Bit(to)))
        die();
    return next(fromDir, from, toDir, to, flags);
}

int unlink(const char *path)
{
    static const auto next = real<int (*)(const char *)>("unlink");
    if (step("unlink", QString::fromLocal8Bit(path)))
        die();
    return next(path);
}

int unlinkat(int dir, const char *path, int flags)
{
    static const auto next = real<int (*)(int, const char *, int)>("unlinkat");
    if (step("unlink", QString::fromLocal8Bit(path)))
        die();
    return next(dir, path, flags);
}

int open(const char *path, int flags, ...)
{
    static const auto next = real<int (*)(const char *, int, ...)>("open");
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = changesOnOpen(flags) ? static_cast<mode_t>(va_arg(rest, unsigned int)) : 0;
    va_end(rest);
    // The flags are tested first, so opening a file just to read it is neither recorded nor a
    // place to die.
    if (changesOnOpen(flags) && step("open", QString::fromLocal8Bit(path)))
        die();
    // Without O_CREAT or O_TMPFILE the real open ignores the mode, so passing it every time does
    // no harm.
    return next(path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    static const auto next = real<int (*)(const char *, int, ...)>("open64");
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = changesOnOpen(flags) ? static_cast<mode_t>(va_arg(rest, unsigned int)) : 0;
    va_end(rest);
    if (changesOnOpen(flags) && step("open", QString::fromLocal8Bit(path)))
        die();
    return next(path, flags, mode);
}

int openat(int dir, const char *path, int flags, ...)
{
    static const auto next = real<int (*)(int, const char *, int, ...)>("openat");
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = changesOnOpen(flags) ? static_cast<mode_t>(va_arg(rest, unsigned int)) : 0;
    va_end(rest);
    if (changesOnOpen(flags) && step("open", QString::fromLocal8Bit(path)))
        die();
    return next(dir, path, flags, mode);
}

int openat64(int dir, const char *path, int flags, ...)
{
    static const auto next = real<int (*)(int, const char *, int, ...)>("openat64");
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = changesOnOpen(flags) ? static_cast<mode_t>(va_arg(rest, unsigned int)) : 0;
    va_end(rest);
    if (changesOnOpen(flags) && step("open", QString::fromLocal8Bit(path)))
        die();
    return next(dir, path, flags, mode);
}

} // extern "C"

#pragma once

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <span>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

// Writes `length` bytes through `step`, which makes one system write of the bytes from
// `done` on and returns what it moved, or -1 with errno set. An interrupted write is made
// again; a write that fails returns false with errno set, and one that moves nothing
// counts as a full disk.
template <typename Step>
bool writeLoop(std::size_t length, Step step)
{
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = step(done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes every byte of `pieces` in turn through writeLoop, with as few system writes as
// the system allows (IOV_MAX pieces each). A write that stops inside a piece goes on from
// there.
inline bool writeAllPieces(int fd, std::span<const iovec> pieces)
{
    std::size_t total = 0;
    for (const iovec &piece : pieces)
        total += piece.iov_len;
    std::size_t next = 0;    // the first piece not yet written whole
    std::size_t before = 0;  // the bytes of the pieces before it
    return writeLoop(total, [&](std::size_t done) {
        while (done - before >= pieces[next].iov_len) {
            before += pieces[next].iov_len;
            ++next;
        }
        const iovec &piece = pieces[next];
        if (const std::size_t into = done - before; into > 0)
            return ::write(fd, static_cast<const char *>(piece.iov_base) + into, piece.iov_len - into);
        return ::writev(fd, &piece, static_cast<int>(std::min<std::size_t>(pieces.size() - next, IOV_MAX)));
    });
}

// Reads up to `length` bytes of `fd` from `offset` on into `into`, making an interrupted
// read again, until they are all read or the file ends. The bytes read, fewer than
// `length` where the file ends first, or -1 with errno set.
inline ssize_t preadAll(int fd, void *into, std::size_t length, off_t offset)
{
    auto *bytes = static_cast<char *>(into);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, bytes + done, length - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

#pragma once

#include <cerrno>
#include <cstddef>
#include <sys/types.h>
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

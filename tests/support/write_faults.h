#pragma once

#include <QtGlobal>

#include <sys/resource.h>

// Ways to make writes fail on purpose, for tests that prove a failed write loses nothing.
// Both work without preloading anything and in any process, the superuser's included.

// While alive, files may not grow past `bytes`: a write that would cross the limit writes
// what fits and then fails with EFBIG, much as a disk that fills up halfway does. SIGXFSZ,
// which would otherwise kill the process, is ignored meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // False when the limit could not be set; the test should then fail or skip.
    bool active() const { return m_active; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

// While alive, counts the writes (write, pwrite, writev) this thread makes to regular
// files and fails the `failAt`-th one (counting from 1) with `error`; with `FromThenOn`
// every later one fails too, as on a disk that stays full. Writes to pipes, sockets and
// terminals are neither counted nor failed, so the event loop and test output go on.
//
// The test program's own definitions of the write functions stand in front of the C
// library's, so this reaches the store and Qt's file classes alike.
class FailingWrites {
public:
    enum Mode { OnlyThat, FromThenOn };
    explicit FailingWrites(int failAt, Mode mode = OnlyThat, int error = 28 /* ENOSPC */);
    ~FailingWrites();
    FailingWrites(const FailingWrites &) = delete;
    FailingWrites &operator=(const FailingWrites &) = delete;

    // Writes to regular files seen so far, and how many of them were failed.
    int seen() const { return m_seen; }
    int failed() const { return m_failed; }

    // Decides one write; used by the replacement write functions.
    static bool shouldFail(int fd);

private:
    int m_failAt;
    Mode m_mode;
    int m_error;
    int m_seen = 0;
    int m_failed = 0;
    unsigned long m_thread = 0;
};

// While alive, every write (write, writev) this thread makes to a regular file moves at
// most `most` bytes and reports that it moved no more, as a write cut short by a signal
// does: for callers that must go on from where a write stopped.
class ShortWrites {
public:
    explicit ShortWrites(qsizetype most);
    ~ShortWrites();
    ShortWrites(const ShortWrites &) = delete;
    ShortWrites &operator=(const ShortWrites &) = delete;

    // The most a write to `fd` may move now: `length` unless short writes are on for this
    // thread and `fd` is a regular file; used by the replacement write functions.
    static size_t allowed(int fd, size_t length);

private:
    size_t m_most;
    unsigned long m_thread = 0;
};

#pragma once

#include "store_error.h"

#include <QString>

#include <memory>

// Only one process at a time may change the verse list: the editor of any Morningquill
// window, or any other part of the program that writes the list (an import, say). Each
// takes this lock before it reads the list it means to change, and holds it until it has
// stopped writing. Readers take no lock, so any number of main windows may show a verse.
//
// The lock is an exclusive advisory flock(2) on a hidden file of its own in the list's
// folder, ".Pellan.lock". It is never taken on the list itself: every sort, add and delete
// renames a new file in place of the list, and a lock on the old file would guard nothing
// once the name points to the new one. The kernel drops the lock when its holder ends,
// however it ends, so a crash leaves no stale lock behind; the lock file itself stays, and
// must never be deleted, since a process may be waiting to lock it.
//
//     Expected<std::unique_ptr<EditLock>> lock = EditLock::tryAcquire(folder);
//     if (!lock) {
//         if (EditLock::heldElsewhere(lock.error())) ... another process is editing
//         else ... lock.error().message() names the file and the system's reason
//     }
//     std::unique_ptr<EditLock> held = lock.take();   // released when `held` goes
//
// An import writes into the lock file that it holds the lock, and its process number, so
// that a process turned away can tell the user who has the list; an editor leaves the
// file empty.
class EditLock {
public:
    enum class Holder { Editor, Import };

    // The lock file's name in the list's folder.
    static QString fileName();

    // Takes the lock without waiting, as `holder`. Fails at once when another process
    // holds it (then heldElsewhere() is true for the error), or when the lock file cannot
    // be opened or made, e.g. in a folder the user may not write.
    static Expected<std::unique_ptr<EditLock>> tryAcquire(const QString &folder, Holder holder = Holder::Editor);
    // True for the error of a tryAcquire() that failed only because another process,
    // or another lock in this one, holds the lock.
    static bool heldElsewhere(const StoreError &error);
    // Who holds the lock in `folder`: an editor unless an import still running says it
    // does. Only meaningful right after heldElsewhere() was true.
    static Holder holderIn(const QString &folder);
    // What every part of the program tells the user when heldElsewhere() is true and an
    // editor holds the lock.
    static QString heldElsewhereMessage();

    ~EditLock();
    EditLock(const EditLock &) = delete;
    EditLock &operator=(const EditLock &) = delete;

private:
    EditLock(int fd, bool marked);
    int m_fd;
    // Whether this holder wrote its mark into the file.
    bool m_marked;
};

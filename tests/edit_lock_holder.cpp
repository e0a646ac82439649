// Takes the editor's lock on the list in the folder given, as another copy of the program
// would, and holds it until its standard input closes. Prints "locked" once it holds the
// lock, or "held elsewhere" and ends with status 1 when another process holds it.
#include "store/edit_lock.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    Expected<std::unique_ptr<EditLock>> lock = EditLock::tryAcquire(QString::fromLocal8Bit(argv[1]));
    if (!lock) {
        const bool elsewhere = EditLock::heldElsewhere(lock.error());
        std::printf("%s\n", elsewhere ? "held elsewhere" : qPrintable(lock.error().message()));
        return elsewhere ? 1 : 2;
    }
    const std::unique_ptr<EditLock> held = lock.take();
    std::printf("locked\n");
    std::fflush(stdout);
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}

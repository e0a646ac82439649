// Takes the editor's lock on the list in the folder given, as another copy of the program
// would, and holds it until its standard input closes: as an editor, or as an import when
// the second argument is "import". Prints "locked" once it holds the lock, or "held
// elsewhere" and ends with status 1 when another process holds it.
#include "store/edit_lock.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc != 2 && !(argc == 3 && std::strcmp(argv[2], "import") == 0)) {
        std::fprintf(stderr, "usage: %s FOLDER [import]\n", argv[0]);
        return 2;
    }
    const EditLock::Holder holder = argc == 3 ? EditLock::Holder::Import : EditLock::Holder::Editor;
    Expected<std::unique_ptr<EditLock>> lock = EditLock::tryAcquire(QString::fromLocal8Bit(argv[1]), holder);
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

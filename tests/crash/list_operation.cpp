// Runs one operation of the crash test on the list in a folder:
//   list_operation OPERATION FOLDER READY_FD
// It writes one byte to READY_FD at the moment the operation begins, so the killer can time
// its kill from there. Exit status 0: done; 2: the operation reported an error; 3: misuse.
#include "crash_operations.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s OPERATION FOLDER READY_FD\n", argv[0]);
        return 3;
    }
    const CrashOperation *operation = findCrashOperation(QString::fromLocal8Bit(argv[1]));
    if (!operation) {
        std::fprintf(stderr, "no operation named %s\n", argv[1]);
        return 3;
    }
    const int ready = std::atoi(argv[3]);
    const MaybeError error = operation->run(QString::fromLocal8Bit(argv[2]), [ready] {
        const char byte = 'r';
        [[maybe_unused]] const ssize_t written = ::write(ready, &byte, 1);
        ::close(ready);
    });
    if (error) {
        std::fprintf(stderr, "%s\n", qPrintable(error->message()));
        return 2;
    }
    return 0;
}

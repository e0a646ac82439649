// Runs one operation of the crash test on the list in a folder:
//   list_operation OPERATION FOLDER REPORT_FD KILL_AT [torn]
// It counts the steps of the operation from the moment the operation begins and kills
// itself at step KILL_AT (see kill_points.h), torn when asked, or once the operation is over
// when KILL_AT lies past its last step; with KILL_AT 0 it runs to the end and writes the
// steps it took to REPORT_FD, one a line. Exit status 0: done; 2: the
// operation reported an error; 3: misuse.
#include "crash_operations.h"
#include "kill_points.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc != 5 && !(argc == 6 && std::strcmp(argv[5], "torn") == 0)) {
        std::fprintf(stderr, "usage: %s OPERATION FOLDER REPORT_FD KILL_AT [torn]\n", argv[0]);
        return 3;
    }
    const CrashOperation *operation = findCrashOperation(QString::fromLocal8Bit(argv[1]));
    if (!operation) {
        std::fprintf(stderr, "no operation named %s\n", argv[1]);
        return 3;
    }
    const int report = std::atoi(argv[3]);
    const int killAt = std::atoi(argv[4]);
    const MaybeError error = operation->run(QString::fromLocal8Bit(argv[2]),
                                            [killAt, argc] { killpoints::arm(killAt, argc == 6); });
    // A kill point past the last step falls once the operation is over.
    if (killAt > 0)
        ::raise(SIGKILL);
    const QByteArray steps = killpoints::steps().join(u'\n').toLocal8Bit();
    for (qsizetype done = 0; done < steps.size();) {
        const ssize_t written = ::write(report, steps.constData() + done, static_cast<size_t>(steps.size() - done));
        if (written <= 0)
            break;
        done += written;
    }
    ::close(report);
    if (error) {
        std::fprintf(stderr, "%s\n", qPrintable(error->message()));
        return 2;
    }
    return 0;
}

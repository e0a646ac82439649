// Kills the operations that rewrite the list at every step they take and checks that every
// kill leaves the list exactly as it was before or exactly as the operation makes it, and
// that the next start reads it. Usage: test_crash_safety PATH_TO_LIST_OPERATION
//
// Each operation runs in a process of its own on a fresh copy of a list. A run left alone
// names the steps the operation takes (every call that changes a file, see kill_points.h);
// then one run is killed before each of them, and one more halfway through each write into
// a new file, which leaves that file cut short. The kills fall where they fall on any machine
// at any speed, so a failure repeats run after run.
#include "crash_operations.h"

#include "store/record_file.h"
#include "store/store.h"
#include "support/record_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRecords = 2000;

struct Tally {
    int kills = 0;
    int oldList = 0;
    int newList = 0;
    int leftovers = 0;
    int failures = 0;
};

// A list whose records all differ, with texts of every length and bytes of every value.
QByteArray startingList()
{
    QList<VerseRecord> records;
    std::mt19937 random(471);
    for (int n = 1; n <= kRecords; ++n) {
        QString text;
        const int length = static_cast<int>(random() % 401);
        for (int i = 0; i < length; ++i)
            text += QChar(static_cast<char16_t>(32 + random() % 224));
        records.append(makeRecord(QStringLiteral("Book %1").arg(n), n % 150, n % 176, text,
                                  QStringLiteral("Topic %1").arg(random() % 1000), n));
    }
    return encodeRecords(records);
}

struct Outcome {
    bool killed = false;
    int exitStatus = -1;
    // The steps the operation took, when it ran to its end.
    QStringList steps;
};

// Where a run is killed: before step `step` (from 1), or torn within it; step 0 for a run
// left alone.
struct KillPoint {
    int step = 0;
    bool torn = false;
};

// Runs the operation in `folder`, killed at `point`.
Outcome runOperation(const QByteArray &program, const CrashOperation &operation, const QString &folder,
                     KillPoint point)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        std::perror("pipe");
        std::exit(2);
    }
    const QByteArray name = operation.name.toLocal8Bit();
    const QByteArray place = QFile::encodeName(folder);
    const QByteArray reportFd = QByteArray::number(pipeFds[1]);
    const QByteArray step = QByteArray::number(point.step);
    char torn[] = "torn";
    char *argv[] = {const_cast<char *>(program.constData()), const_cast<char *>(name.constData()),
                    const_cast<char *>(place.constData()), const_cast<char *>(reportFd.constData()),
                    const_cast<char *>(step.constData()), point.torn ? torn : nullptr, nullptr};

    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        std::exit(2);
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        ::execv(argv[0], argv);
        ::_exit(127);
    }
    ::close(pipeFds[1]);

    QByteArray report;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got > 0)
            report.append(buffer, got);
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    Outcome outcome;
    outcome.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (!report.isEmpty())
        outcome.steps = QString::fromLocal8Bit(report).split(u'\n');
    return outcome;
}

// What the next start sees: the list opened, counted and every record read.
bool nextStartReads(const QString &file, const QByteArray &bytes)
{
    const Expected<std::unique_ptr<RecordFile>> opened = RecordFile::open(file);
    if (!opened)
        return false;
    const RecordFile &list = **opened;
    const Expected<qint32> counted = list.count();
    if (!counted || *counted != bytes.size() / static_cast<qsizetype>(VerseRecord::Size))
        return false;
    for (qint32 n = 1; n <= *counted; ++n) {
        VerseRecord record;
        if (list.read(n, record))
            return false;
        const auto *at = reinterpret_cast<const uchar *>(bytes.constData()) + (n - 1) * VerseRecord::Size;
        if (!(record == VerseRecord::decode(std::span<const uchar, VerseRecord::Size>(at, VerseRecord::Size))))
            return false;
    }
    return true;
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The hidden temporary file of a replace of `name`, which a kill may leave holding any
// part of the new version.
QString temporaryName(const QString &name)
{
    return QStringLiteral(".") + name + QStringLiteral(".new");
}

// What the next start leaves of the temporary files a kill left: none of them.
bool nextStartRemovesTemporaries(const QString &folder)
{
    {
        MaybeError error;
        const std::unique_ptr<Store> store = openLikeStartUp(folder, error);
        if (error)
            return false;
    }
    const QStringList left = entries(folder);
    return std::none_of(left.begin(), left.end(), [](const QString &entry) { return entry.endsWith(u".new"); });
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PATH_TO_LIST_OPERATION\n", argv[0]);
        return 2;
    }
    const QByteArray program = argv[1];

    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "cannot make a working folder\n");
        return 2;
    }
    const QByteArray before = startingList();

    Tally total;
    int run = 0;
    for (const CrashOperation &operation : crashOperations()) {
        const QByteArray after = operation.expected(before);
        Tally tally;
        // The scratch file is put in place whole before the list is; it starts out missing
        // here, so a kill leaves it missing or holding the whole new list. `complete`: it
        // must hold the whole new list.
        const auto scratchHolds = [&](const QString &folder, const QByteArray &list, bool complete) {
            if (operation.scratch.isEmpty())
                return true;
            const QString path = QDir(folder).filePath(operation.scratch);
            if (!QFileInfo::exists(path))
                return !complete;
            return readFileBytes(path) == list;
        };
        QString where;
        const auto report = [&](const QString &folder, const char *what) {
            ++tally.failures;
            std::printf("FAIL %s, %s: %s; folder holds %s\n", qPrintable(operation.name), qPrintable(where), what,
                        qPrintable(entries(folder).join(QStringLiteral(", "))));
        };
        const auto freshFolder = [&]() {
            const QString folder = work.filePath(QStringLiteral("run%1").arg(++run));
            QDir().mkpath(folder);
            writeFileBytes(QDir(folder).filePath(QStringLiteral("Pellan.Dat")), before);
            return folder;
        };

        // The run left alone must give the new list, and it names the steps to kill at.
        QStringList steps;
        {
            const QString folder = freshFolder();
            where = QStringLiteral("run left alone");
            const Outcome outcome = runOperation(program, operation, folder, KillPoint{});
            if (outcome.exitStatus != 0)
                report(folder, "the operation failed without a kill");
            else if (readFileBytes(QDir(folder).filePath(QStringLiteral("Pellan.Dat"))) != after)
                report(folder, "the operation left the wrong list");
            else if (!scratchHolds(folder, after, true))
                report(folder, "the scratch file does not hold the new list");
            else if (outcome.steps.isEmpty())
                report(folder, "the operation changed no file");
            steps = outcome.steps;
            QDir(folder).removeRecursively();
        }

        std::vector<KillPoint> points;
        // Past the last step: the operation is over, and the kill finds the new list.
        const int end = static_cast<int>(steps.size()) + 1;
        for (int step = 1; step <= end; ++step) {
            if (step == end) {
                points.push_back(KillPoint{step, false});
                break;
            }
            points.push_back(KillPoint{step, false});
            // A write may stop anywhere, except the edit of one record in place: the system
            // does not cut so short a write in two, and no replace can guard it.
            const QStringList call = steps.at(step - 1).split(u' ');
            const bool write = call.first().contains(QLatin1String("write"));
            const bool oneRecordInPlace = call.size() == 3 && call.at(1) == QLatin1String("Pellan.Dat")
                && call.at(2).toLongLong() <= static_cast<qint64>(VerseRecord::Size);
            if (write && !oneRecordInPlace)
                points.push_back(KillPoint{step, true});
        }
        for (const KillPoint &point : points) {
            where = point.step == end ? QStringLiteral("killed after the last step")
                                      : QStringLiteral("killed %1 step %2 (%3)")
                                            .arg(point.torn ? QStringLiteral("halfway through") : QStringLiteral("before"))
                                            .arg(point.step)
                                            .arg(steps.at(point.step - 1));
            const QString folder = freshFolder();
            const QString file = QDir(folder).filePath(QStringLiteral("Pellan.Dat"));
            const Outcome outcome = runOperation(program, operation, folder, point);
            if (!outcome.killed) {
                report(folder, "the step never came");
                continue;
            }
            ++tally.kills;
            const QByteArray left = readFileBytes(file);
            const QStringList names = entries(folder);
            if (left == before)
                ++tally.oldList;
            else if (left == after)
                ++tally.newList;
            // A kill before a replace's rename leaves its hidden temporary file, holding
            // any part of the new version, beside the intact file: counted, not failed, as
            // long as the next start removes it.
            const QStringList temporaries = {temporaryName(QStringLiteral("Pellan.Dat")),
                                             temporaryName(operation.scratch)};
            const bool onlyTemporaries = std::all_of(names.begin(), names.end(), [&](const QString &entry) {
                return entry == QLatin1String("Pellan.Dat") || (entry == operation.scratch && !entry.isEmpty())
                    || (!operation.scratch.isEmpty() && temporaries.contains(entry))
                    || entry == temporaries.first();
            });
            const bool leftTemporaries = std::any_of(names.begin(), names.end(),
                                                     [&](const QString &e) { return temporaries.contains(e); });
            if (onlyTemporaries && leftTemporaries)
                ++tally.leftovers;
            if (left != before && left != after)
                report(folder, "the list is neither the old one nor the new one");
            else if (!names.contains(QStringLiteral("Pellan.Dat")) || !onlyTemporaries)
                report(folder, "files other than the list were left");
            else if (!scratchHolds(folder, after, left == after))
                report(folder, "the scratch file holds more or other than the new list");
            else if (!nextStartReads(file, left))
                report(folder, "the next start does not read the list");
            else if (!nextStartRemovesTemporaries(folder))
                report(folder, "the next start leaves a temporary file");
            else
                QDir(folder).removeRecursively();
        }
        std::printf("%s: %d steps (%s); kills %d (old list %d, new list %d), temporary copies left %d, "
                    "failures %d\n",
                    qPrintable(operation.name), static_cast<int>(steps.size()),
                    qPrintable(steps.join(QStringLiteral(", "))), tally.kills, tally.oldList, tally.newList,
                    tally.leftovers, tally.failures);
        // A kill before the first step finds the old list and one after the last the new one;
        // a run that finds either missing has not killed where it means to.
        if (tally.oldList == 0 || tally.newList == 0) {
            std::printf("FAIL %s: the kills never found the %s list\n", qPrintable(operation.name),
                        tally.oldList == 0 ? "old" : "new");
            ++tally.failures;
        }
        total.kills += tally.kills;
        total.leftovers += tally.leftovers;
        total.failures += tally.failures;
    }

    std::printf("kills: %d, failures: %d (temporary copies left beside an intact list: %d)\n", total.kills,
                total.failures, total.leftovers);
    return total.failures == 0 && total.kills > 0 ? 0 : 1;
}

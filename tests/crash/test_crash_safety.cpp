// Kills the operations that rewrite the list at random moments and checks that every kill
// leaves the list exactly as it was before or exactly as the operation makes it, and that
// the next start reads it. Usage: test_crash_safety PATH_TO_LIST_OPERATION
//
// Each operation runs in a process of its own on a fresh copy of a list. A few runs left
// alone measure how long it takes; every other run is killed with SIGKILL after a random
// delay spread evenly over that time, counted from the moment the operation begins.
// CRASH_SEED repeats a run's delays; CRASH_KILLS changes the number of kills.
#include "crash_operations.h"

#include "store/record_file.h"
#include "store/store.h"
#include "support/record_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kKillsPerRun = 300;
constexpr int kCalibrationRuns = 11;
constexpr int kRecords = 2000;

struct Tally {
    int kills = 0;
    int oldList = 0;
    int newList = 0;
    int finishedFirst = 0;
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
    qint64 nanoseconds = 0; // from the operation's start to its end or death
};

// Runs the operation in `folder`; kills it `delay` after it has begun, unless `delay` is
// negative.
Outcome runOperation(const QByteArray &program, const CrashOperation &operation, const QString &folder,
                     std::chrono::nanoseconds delay)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        std::perror("pipe");
        std::exit(2);
    }
    const QByteArray name = operation.name.toLocal8Bit();
    const QByteArray place = QFile::encodeName(folder);
    const QByteArray readyFd = QByteArray::number(pipeFds[1]);
    char *argv[] = {const_cast<char *>(program.constData()), const_cast<char *>(name.constData()),
                    const_cast<char *>(place.constData()), const_cast<char *>(readyFd.constData()), nullptr};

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

    Outcome outcome;
    char byte = 0;
    ssize_t got;
    do {
        got = ::read(pipeFds[0], &byte, 1);
    } while (got < 0 && errno == EINTR);
    ::close(pipeFds[0]);
    QElapsedTimer clock;
    clock.start();
    if (got == 1 && delay.count() >= 0) {
        std::this_thread::sleep_for(delay);
        ::kill(child, SIGKILL);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.nanoseconds = clock.nsecsElapsed();
    outcome.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    const unsigned seed = std::getenv("CRASH_SEED") ? static_cast<unsigned>(std::strtoul(std::getenv("CRASH_SEED"), nullptr, 10))
                                                    : std::random_device{}();
    const int killsWanted = std::getenv("CRASH_KILLS") ? std::atoi(std::getenv("CRASH_KILLS")) : kKillsPerRun;
    std::mt19937 random(seed);
    std::printf("seed: %u\n", seed);

    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "cannot make a working folder\n");
        return 2;
    }
    const QByteArray before = startingList();

    int shares = 0;
    for (const CrashOperation &operation : crashOperations())
        shares += operation.share;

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
        const auto report = [&](const QString &folder, const char *what) {
            ++tally.failures;
            std::printf("FAIL %s, run %d: %s; folder holds %s\n", qPrintable(operation.name), run, what,
                        qPrintable(entries(folder).join(QStringLiteral(", "))));
        };
        const auto freshFolder = [&]() {
            const QString folder = work.filePath(QStringLiteral("run%1").arg(++run));
            QDir().mkpath(folder);
            writeFileBytes(QDir(folder).filePath(QStringLiteral("Pellan.Dat")), before);
            return folder;
        };

        // Runs left alone: they must give the new list, and they tell how long to wait.
        std::vector<qint64> durations;
        for (int i = 0; i < kCalibrationRuns; ++i) {
            const QString folder = freshFolder();
            const Outcome outcome = runOperation(program, operation, folder, std::chrono::nanoseconds(-1));
            if (outcome.exitStatus != 0)
                report(folder, "the operation failed without a kill");
            else if (readFileBytes(QDir(folder).filePath(QStringLiteral("Pellan.Dat"))) != after)
                report(folder, "the operation left the wrong list");
            else if (!scratchHolds(folder, after, true))
                report(folder, "the scratch file does not hold the new list");
            durations.push_back(outcome.nanoseconds);
            QDir(folder).removeRecursively();
        }
        // The median run: disk syncs vary a lot from run to run. A run shorter than its delay
        // finishes first and is simply not counted as a kill.
        std::sort(durations.begin(), durations.end());
        const qint64 span = std::max<qint64>(durations[durations.size() / 2], 1);

        const int wanted = std::max(1, killsWanted * operation.share / shares);
        std::uniform_int_distribution<qint64> delays(0, span);
        // A run that ends before its kill does not count; give up long before looping forever.
        // The in-place store is a single write that often ends before a kill can land, so it
        // may take many runs to gather its kills.
        for (int attempt = 0; tally.kills < wanted && attempt < wanted * 100; ++attempt) {
            const QString folder = freshFolder();
            const QString file = QDir(folder).filePath(QStringLiteral("Pellan.Dat"));
            const Outcome outcome = runOperation(program, operation, folder, std::chrono::nanoseconds(delays(random)));
            if (!outcome.killed) {
                ++tally.finishedFirst;
                if (outcome.exitStatus != 0)
                    report(folder, "the operation failed without a kill");
                else if (readFileBytes(file) != after)
                    report(folder, "the operation left the wrong list");
                else if (!scratchHolds(folder, after, true))
                    report(folder, "the scratch file does not hold the new list");
                QDir(folder).removeRecursively();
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
        std::printf("%s: kills %d (old list %d, new list %d), finished before the kill %d, "
                    "temporary copies left %d, failures %d, unkilled run %.1f ms\n",
                    qPrintable(operation.name), tally.kills, tally.oldList, tally.newList, tally.finishedFirst,
                    tally.leftovers, tally.failures, static_cast<double>(span) / 1e6);
        if (tally.kills < wanted) {
            std::printf("FAIL %s: only %d of %d kills landed while it ran\n", qPrintable(operation.name),
                        tally.kills, wanted);
            ++tally.failures;
        }
        total.kills += tally.kills;
        total.leftovers += tally.leftovers;
        total.failures += tally.failures;
    }

    std::printf("kills: %d, failures: %d (temporary copies left beside an intact list: %d)\n", total.kills,
                total.failures, total.leftovers);
    if (total.kills < killsWanted) {
        std::printf("FAIL: %d kills, fewer than %d\n", total.kills, killsWanted);
        return 1;
    }
    return total.failures == 0 ? 0 : 1;
}

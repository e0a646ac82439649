#include "cases.h"

#include "store/store.h"
#include "store/verse_pick.h"

#include <QFile>

#include <array>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

void startUpStoreWork(benchmark::State &state, const VerseList &list)
{
    // One store for every iteration, as the program keeps one for the whole run: each
    // load closes the handle the one before it left open.
    Store store(Store::listPathIn(list.folder));
    // Picks spread over the list, so the read lands in different parts of the file.
    constexpr std::array<double, 4> kPicks = {0.0, 0.37, 0.71, 0.999};
    std::size_t pick = 0;
    for (auto _ : state) {
        if (MaybeError error = store.open()) {
            state.SkipWithError(error->message().toStdString().c_str());
            break;
        }
        const qint32 pickNo = pickFrom(store.recordCount(), kPicks[pick++ % kPicks.size()]);
        PickedVerse entry;
        if (MaybeError error = readPicked(store, store.recordCount(), pickNo, entry)) {
            state.SkipWithError(error->message().toStdString().c_str());
            break;
        }
        benchmark::DoNotOptimize(entry);
    }
}

void bufferedSequentialRead(benchmark::State &state, const VerseList &list)
{
    // 128 KiB, the buffer cat and cp read with.
    std::vector<char> buffer(128 * 1024);
    const QByteArray path = QFile::encodeName(Store::listPathIn(list.folder));
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            state.SkipWithError("cannot open the list");
            break;
        }
        qint64 total = 0;
        ssize_t got = 0;
        while ((got = ::read(fd, buffer.data(), buffer.size())) > 0)
            total += got;
        ::close(fd);
        if (got < 0 || total != list.bytes.size()) {
            state.SkipWithError("short read of the list");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
}

BenchCase startUpStoreCase()
{
    BenchCase c;
    c.key = "startup";
    c.title = "Start-up store work (open, count, read the picked record)";
    c.referenceTitle = "one buffered sequential read of the same file";
    c.ours = startUpStoreWork;
    c.reference = bufferedSequentialRead;
    c.bars = {{32767, 1.5}, {100000, 1.5}};
    return c;
}

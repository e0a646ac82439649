#include "cases.h"
#include "list_copy.h"

#include "store/sort_file.h"
#include "store/store_state.h"
#include "store/verse_pick.h"

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool check(benchmark::State &state, const MaybeError &error)
{
    if (!error)
        return true;
    state.SkipWithError(error->message().toStdString().c_str());
    return false;
}

// Each timing starts from the list as generated, opened the way the program opens it,
// and sorted by topic, the order a run starts with: thousands of records share a topic,
// so ties are as common as in a real list. The rebuild writes a new file, so putting the
// old one back is a link.
template <class Body>
void rebuildLoop(benchmark::State &state, const VerseList &list, const QString &folder, Body body)
{
    ListCopy copy(state, list, folder);
    if (!copy.ok())
        return;
    StoreState store;
    if (!check(state, openDataFile(store)))
        return;
    for (auto _ : state) {
        if (!body(store))
            break;
        state.PauseTiming();
        const bool back = copy.restore(state) && check(state, openDataFile(store));
        state.ResumeTiming();
        if (!back)
            break;
    }
}

bool writeAll(int fd, const char *bytes, std::size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

// The least any rebuild of the list can do, in plain system calls: read the file once,
// write the new order over the start of the scratch file, and write the new data file
// beside the old one, sync its data, rename it over the old name and sync the folder:
// the syncs a rebuild that survives a crash cannot leave out, and the ones the rebuild
// makes (QSaveFile syncs with fdatasync). The records are
// written in the order they were read; sorting them is what ours adds.
const char *rebuildIoFloor()
{
    const int in = ::open("Pellan.Dat", O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (in < 0 || ::fstat(in, &info) != 0)
        return "cannot open the list";
    // Every rebuild starts without the list in memory, as the editor holds none of it
    // between two clicks, so the floor gets a buffer of its own each time too, of the
    // file's size and not cleared first.
    const auto size = static_cast<std::size_t>(info.st_size);
    const std::unique_ptr<char[]> buffer(new char[size]);
    std::size_t total = 0;
    ssize_t got = 1;
    constexpr std::size_t kChunk = 128 * 1024;
    while (total < size && (got = ::read(in, buffer.get() + total, std::min(kChunk, size - total))) > 0)
        total += static_cast<std::size_t>(got);
    ::close(in);
    if (got < 0 || total != size)
        return "cannot read the list";

    const int scratch = ::open("Tmp.Tmp", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    const bool scratchWritten = scratch >= 0 && writeAll(scratch, buffer.get(), total);
    if (scratch >= 0)
        ::close(scratch);

    const int out = ::open("Pellan.Dat.new", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool dataWritten = out >= 0 && writeAll(out, buffer.get(), total) && ::fdatasync(out) == 0;
    if (out >= 0)
        ::close(out);
    if (!scratchWritten || !dataWritten || ::rename("Pellan.Dat.new", "Pellan.Dat") != 0)
        return "cannot write the list";
    const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 || ::fsync(folder) != 0)
        return "cannot sync the folder";
    ::close(folder);
    return nullptr;
}

namespace {

// The list's sort as it was first written: one pass over the whole file per record
// placed, each reading every record from the file to find the last one whose key is not
// above the smallest so far (starting from "zz"), copying it into the scratch file and
// marking it in the data file with the key "zzz"; then the data file is deleted and
// written again from the scratch file, record by record. It goes through the store's
// own record reads and writes, read-ahead included, so it is no slower than it must be.
MaybeError selectionSort(StoreState &store)
{
    const bool byBook = sortFieldFor(store.SortKey) == SortField::Book;
    const qint32 n = store.RecordCount;
    const Expected<qint16> scratchNo = store.Files.OpenRecordFile(store.TempPath, 2, VerseRecord::Size);
    if (!scratchNo)
        return scratchNo.error();
    VerseRecord record;
    qint32 minIndex = 1;
    for (qint32 outIndex = 1; outIndex <= n; ++outIndex) {
        QString minKey = QStringLiteral("zz");
        for (qint32 i = 1; i <= n; ++i) {
            if (MaybeError error = store.Files.read(store.FileNo, i, record))
                return error;
            const QString key = byBook ? record.book.text() : record.topic.text();
            if (key <= minKey) {
                minKey = key;
                minIndex = i;
            }
        }
        if (MaybeError error = store.Files.read(store.FileNo, minIndex, record))
            return error;
        if (MaybeError error = store.Files.write(*scratchNo, outIndex, record))
            return error;
        if (byBook)
            record.book.assign(QStringLiteral("zzz"));
        else
            record.topic.assign(QStringLiteral("zzz"));
        if (MaybeError error = store.Files.write(store.FileNo, minIndex, record))
            return error;
    }
    store.Files.close(store.FileNo);
    if (MaybeError error = RecordFiles::deleteFile(store.DataPath))
        return error;
    if (MaybeError error = store.Files.open(store.FileNo, store.DataPath))
        return error;
    for (qint32 i = 1; i <= n; ++i) {
        if (MaybeError error = store.Files.read(*scratchNo, i, record))
            return error;
        if (MaybeError error = store.Files.write(store.FileNo, i, record))
            return error;
    }
    store.Files.close(*scratchNo);
    return std::nullopt;
}

void selectionSortWork(benchmark::State &state, const VerseList &list)
{
    ListCopy copy(state, list, QStringLiteral("selection"));
    if (!copy.ok() || !copy.rewrite(state))
        return;
    StoreState store;
    if (!check(state, openDataFile(store)))
        return;
    for (auto _ : state) {
        if (!check(state, selectionSort(store)))
            break;
        state.PauseTiming();
        const bool back = copy.rewrite(state) && check(state, openDataFile(store));
        state.ResumeTiming();
        if (!back)
            break;
    }
}

void ioFloorWork(benchmark::State &state, const VerseList &list)
{
    rebuildLoop(state, list, QStringLiteral("floor"), [&](StoreState &) {
        const char *error = rebuildIoFloor();
        if (error)
            state.SkipWithError(error);
        return error == nullptr;
    });
}

std::string speedUp(const RowFigures &figures)
{
    if (figures.ours <= 0 || figures.reference <= 0)
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "speed-up %.0fx", figures.reference / figures.ours);
    return text;
}

} // namespace

void sortFileWork(benchmark::State &state, const VerseList &list)
{
    rebuildLoop(state, list, QStringLiteral("sort"),
                [&](StoreState &store) { return check(state, sortList(store)); });
}

BenchCase sortFileCase()
{
    BenchCase c;
    c.key = "sortfile";
    c.title = "sortList by topic (read, sort, write Tmp.Tmp, replace the data file)";
    c.referenceTitle = "the I/O floor: read the file once, write Tmp.Tmp and the new data file with the same "
                       "syncs and rename";
    c.ours = sortFileWork;
    c.reference = ioFloorWork;
    c.bars = {{32767, 2.0}, {100000, 2.0}};
    return c;
}

BenchCase selectionSortCase()
{
    BenchCase c;
    c.key = "sort-speedup";
    c.title = "sortList by topic";
    c.referenceTitle = "the first selection sort: a pass over the file per record, marks written into it, "
                       "then deleted and rebuilt";
    c.ours = sortFileWork;
    c.reference = selectionSortWork;
    c.sizes = {299, 2000};
    c.note = speedUp;
    return c;
}

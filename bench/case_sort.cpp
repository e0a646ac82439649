#include "cases.h"
#include "list_copy.h"

#include "store/sort_file.h"
#include "store/store.h"
#include "store/verse_pick.h"

#include <QDir>
#include <QFile>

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
    Store store(copy.listPath());
    if (!check(state, store.open()))
        return;
    for (auto _ : state) {
        if (!body(store))
            break;
        state.PauseTiming();
        const bool back = copy.restore(state) && check(state, store.open());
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

// Writes `bytes` as a new file under `temporary`, made by this call alone (O_EXCL, so it is
// never a link or a file another program holds), synced when `sync` says so, and renames
// it over `name`.
bool replaceWith(const char *temporary, const char *name, const char *bytes, std::size_t length, bool sync)
{
    const int fd = ::open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes, length) && (!sync || ::fsync(fd) == 0);
    if (::close(fd) != 0 || !written || ::rename(temporary, name) != 0) {
        ::unlink(temporary);
        return false;
    }
    return true;
}

} // namespace

// The least a rebuild of the list that keeps the program's promises can do, in plain
// system calls: read the list once into a buffer of its own; write the scratch copy as a
// new file and rename it over "Tmp.Tmp" (a new file, so a link under that name is never
// written through; not synced, as nothing reads it back); write the new list as a new
// file, sync it, rename it over "Pellan.Dat" and sync the folder, so a crash, a full disk
// or a power cut leaves the old list or the new one whole. The temporary names are the
// program's own. The records are written in the order they were read, as one run each
// time: ordering them is what ours adds.
const char *rebuildIoFloor(const QString &folder)
{
    const QDir at(folder);
    const QByteArray list = QFile::encodeName(at.filePath(QStringLiteral("Pellan.Dat")));
    const QByteArray newList = QFile::encodeName(at.filePath(QStringLiteral(".Pellan.Dat.new")));
    const int in = ::open(list.constData(), O_RDONLY | O_CLOEXEC);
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
    while (total < size && (got = ::read(in, buffer.get() + total, size - total)) > 0)
        total += static_cast<std::size_t>(got);
    ::close(in);
    if (got < 0 || total != size)
        return "cannot read the list";

    const QByteArray scratch = QFile::encodeName(at.filePath(QStringLiteral("Tmp.Tmp")));
    const QByteArray newScratch = QFile::encodeName(at.filePath(QStringLiteral(".Tmp.Tmp.new")));
    if (!replaceWith(newScratch.constData(), scratch.constData(), buffer.get(), total, false))
        return "cannot write the scratch copy";
    if (!replaceWith(newList.constData(), list.constData(), buffer.get(), total, true))
        return "cannot write the list";
    const int directory = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = directory >= 0 && ::fsync(directory) == 0;
    if (directory >= 0)
        ::close(directory);
    return synced ? nullptr : "cannot sync the folder";
}

namespace {

// The list's sort as it was first written: one pass over the whole file per record
// placed, each reading every record from the file to find the last one whose key is not
// above the smallest so far (starting from "zz"), copying it into the scratch file and
// marking it in the data file with the key "zzz"; then the data file is deleted and
// written again from the scratch file, record by record. It goes through the store's
// own record reads and writes, read-ahead included, so it is no slower than it must be.
MaybeError selectionSort(Store &store)
{
    const bool byBook = store.sortOrder() == SortField::Book;
    const qint32 n = store.recordCount();
    const Expected<std::unique_ptr<RecordFile>> openedScratch = RecordFile::open(store.scratchPath());
    if (!openedScratch)
        return openedScratch.error();
    RecordFile &scratch = **openedScratch;
    Expected<std::unique_ptr<RecordFile>> openedList = RecordFile::open(store.listPath());
    if (!openedList)
        return openedList.error();
    std::unique_ptr<RecordFile> list = openedList.take();
    store.close();
    VerseRecord record;
    qint32 minIndex = 1;
    for (qint32 outIndex = 1; outIndex <= n; ++outIndex) {
        QString minKey = QStringLiteral("zz");
        for (qint32 i = 1; i <= n; ++i) {
            if (MaybeError error = list->read(i, record))
                return error;
            const QString key = byBook ? record.book.text() : record.topic.text();
            if (key <= minKey) {
                minKey = key;
                minIndex = i;
            }
        }
        if (MaybeError error = list->read(minIndex, record))
            return error;
        if (MaybeError error = scratch.write(outIndex, record))
            return error;
        if (byBook)
            record.book.assign(QStringLiteral("zzz"));
        else
            record.topic.assign(QStringLiteral("zzz"));
        if (MaybeError error = list->write(minIndex, record))
            return error;
    }
    list.reset();
    if (MaybeError error = RecordFile::deleteFile(store.listPath()))
        return error;
    openedList = RecordFile::open(store.listPath());
    if (!openedList)
        return openedList.error();
    list = openedList.take();
    for (qint32 i = 1; i <= n; ++i) {
        if (MaybeError error = scratch.read(i, record))
            return error;
        if (MaybeError error = list->write(i, record))
            return error;
    }
    return std::nullopt;
}

void selectionSortWork(benchmark::State &state, const VerseList &list)
{
    ListCopy copy(state, list, QStringLiteral("selection"));
    if (!copy.ok() || !copy.rewrite(state))
        return;
    Store store(copy.listPath());
    if (!check(state, store.open()))
        return;
    for (auto _ : state) {
        if (!check(state, selectionSort(store)))
            break;
        state.PauseTiming();
        const bool back = copy.rewrite(state) && check(state, store.open());
        state.ResumeTiming();
        if (!back)
            break;
    }
}

void ioFloorWork(benchmark::State &state, const VerseList &list)
{
    rebuildLoop(state, list, QStringLiteral("floor"), [&](Store &store) {
        const char *error = rebuildIoFloor(store.folder());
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
                [&](Store &store) { return check(state, sortList(store)); });
}

BenchCase sortFileCase()
{
    BenchCase c;
    c.key = "sortfile";
    c.title = "sortList by topic (read, sort, write Tmp.Tmp, replace the data file)";
    c.referenceTitle = "the I/O floor: read the file once, write Tmp.Tmp and the new data file as new files "
                       "renamed into place, the data file and its folder synced";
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

#include "sort_file.h"

#include "store/atomic_file.h"
#include "store/cp1252.h"
#include "store/store.h"
#include "store/write_loop.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <numeric>
#include <string_view>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <unordered_map>

namespace {

constexpr std::size_t kRecordSize = VerseRecord::Size;
// How many records ahead a walk over records scattered through the list asks for the
// next ones, so that they arrive from memory while the ones before are handled.
constexpr std::size_t kAhead = 8;
// The most pieces one gather write takes.
constexpr std::size_t kPiecesPerWrite = IOV_MAX;
const QString kSaveAction = QStringLiteral("save");

// Keys at or above the two-character text "zz", compared over the full width, go last. A
// key that starts with "zz" is longer than "zz" with the same start and so compares above
// it; a key is below it when its first character is below 'z', or it is 'z' and the
// second is below 'z'. Keys of the upper half all decode to codes above 'z'.
bool belowZz(const uchar *key)
{
    const char16_t first = cp1252::decode(key[0]);
    return first < u'z' || (first == u'z' && cp1252::decode(key[1]) < u'z');
}

// One key of `Width` characters and the records that hold it.
template <std::size_t Width>
struct KeyGroup {
    std::array<uchar, Width> key;
    bool last = false;  // at or above "zz"
    qint32 size = 0;
    qint32 next = 0;    // where its next record goes in the order
};

// Whether group `a` goes before group `b`: keys below "zz" first, then by the codes of
// their characters, the first that differ deciding. No two groups have the same key.
template <std::size_t Width>
bool goesBefore(const KeyGroup<Width> &a, const KeyGroup<Width> &b)
{
    if (a.last != b.last)
        return b.last;
    const auto [inA, inB] = std::mismatch(a.key.begin(), a.key.end(), b.key.begin());
    return inA != a.key.end() && cp1252::decode(*inA) < cp1252::decode(*inB);
}

// A hash of a key taken eight bytes at a time, which costs a few multiplications where
// the library's hash of a text goes byte by byte.
template <std::size_t Width>
struct KeyHash {
    static_assert(Width >= sizeof(quint64));
    std::size_t operator()(std::string_view key) const
    {
        quint64 hash = 0;
        for (std::size_t at = 0; at < Width; at += sizeof(quint64)) {
            quint64 word;
            std::memcpy(&word, key.data() + std::min(at, Width - sizeof(quint64)), sizeof word);
            hash = (hash ^ word) * 0x9E3779B97F4A7C15ULL;
            hash ^= hash >> 29;
        }
        return static_cast<std::size_t>(hash);
    }
};

// The order of the records by their key of `Width` characters at `offset`, the book
// right after the two bytes of the hidden number or the topic in a record's last bytes.
// A list holds few distinct keys (there are 66 books, and a few dozen topics serve
// thousands of verses), so the records are grouped by key and only the distinct keys are
// compared; the records then take their places group by group, the last record first,
// which puts equal keys last record first. The records kept in order, the last
// `keptInOrder`, take the first places of their groups, first to last.
template <std::size_t Width>
std::vector<qint32> orderByKey(std::span<const uchar> records, std::size_t offset, std::size_t keptInOrder)
{
    const std::size_t count = records.size() / kRecordSize;
    const auto keyAt = [&](std::size_t index) {
        return std::string_view(reinterpret_cast<const char *>(records.data() + index * kRecordSize + offset), Width);
    };
    std::unordered_map<std::string_view, qint32, KeyHash<Width>> groupOfKey;
    std::vector<KeyGroup<Width>> groups;
    std::vector<qint32> groupOf(count);
    for (std::size_t index = 0; index < count; ++index) {
        // The keys lie a record apart, far beyond what the processor fetches by itself, so
        // each round asks for a key a few records further on.
        if (index + kAhead < count)
            __builtin_prefetch(keyAt(index + kAhead).data());
        const std::string_view key = keyAt(index);
        const auto [found, added] = groupOfKey.try_emplace(key, static_cast<qint32>(groups.size()));
        if (added) {
            KeyGroup<Width> &group = groups.emplace_back();
            std::copy(key.begin(), key.end(), group.key.begin());
            group.last = !belowZz(group.key.data());
        }
        ++groups[static_cast<std::size_t>(found->second)].size;
        groupOf[index] = found->second;
    }

    std::vector<qint32> byKey(groups.size());
    std::iota(byKey.begin(), byKey.end(), 0);
    std::sort(byKey.begin(), byKey.end(), [&groups](qint32 a, qint32 b) {
        return goesBefore(groups[static_cast<std::size_t>(a)], groups[static_cast<std::size_t>(b)]);
    });
    qint32 place = 0;
    for (const qint32 group : byKey) {
        groups[static_cast<std::size_t>(group)].next = place;
        place += groups[static_cast<std::size_t>(group)].size;
    }
    std::vector<qint32> order(count);
    const auto takePlace = [&](std::size_t index) {
        order[static_cast<std::size_t>(groups[static_cast<std::size_t>(groupOf[index])].next++)]
            = static_cast<qint32>(index);
    };
    const std::size_t firstKept = count - std::min(keptInOrder, count);
    for (std::size_t index = firstKept; index < count; ++index)
        takePlace(index);
    for (std::size_t index = firstKept; index-- > 0;)
        takePlace(index);
    return order;
}

void encodeInto(QByteArray &records, qint32 index, const VerseRecord &record)
{
    auto *at = reinterpret_cast<uchar *>(records.data()) + static_cast<std::size_t>(index) * kRecordSize;
    record.encode(std::span<uchar, kRecordSize>(at, kRecordSize));
}

// The records of a short list, at most kPiecesPerWrite of them, in `order`, written to
// both files straight from where they were read, one piece each in one gather write per
// file: a buffer to copy them into would be fresh memory, its pages faulted in for a
// single use. A failed write shows in the writers' commits.
void writeAsTheyLie(const QByteArray &records, const std::vector<qint32> &order, AtomicFileWriter &first,
                    AtomicFileWriter &second)
{
    std::array<iovec, kPiecesPerWrite> pieces;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const char *record = records.constData() + static_cast<std::size_t>(order[i]) * kRecordSize;
        pieces[i] = iovec{const_cast<char *>(record), kRecordSize};
    }
    const std::span<const iovec> written(pieces.data(), order.size());
    first.write(written);
    second.write(written);
}

// The records in `order` written to both files, a run at a time: each run is copied
// together into a buffer small enough to stay in the processor's cache and written to one
// file and then the other, so the list is copied once into its new order and never held
// twice. A long list goes this way because the system's cost for each piece of a gather
// write would outgrow the copy. The records of a run lie anywhere in the list, so each
// copy first asks for the record a few places further on, which then arrives from memory
// while this one is copied. A failed write shows in the writers' commits.
void writeCopiedInRuns(const QByteArray &records, const std::vector<qint32> &order, AtomicFileWriter &first,
                       AtomicFileWriter &second)
{
    constexpr std::size_t kRunRecords = 2048;
    const auto recordAt = [&records](qint32 index) {
        return records.constData() + static_cast<std::size_t>(index) * kRecordSize;
    };
    const std::unique_ptr<char[]> run(new char[std::min(order.size(), kRunRecords) * kRecordSize]);
    for (std::size_t from = 0; from < order.size(); from += kRunRecords) {
        const std::size_t taken = std::min(kRunRecords, order.size() - from);
        for (std::size_t i = 0; i < taken; ++i) {
            if (from + i + kAhead < order.size()) {
                const char *ahead = recordAt(order[from + i + kAhead]);
                for (std::size_t line = 0; line < kRecordSize; line += 64)
                    __builtin_prefetch(ahead + line);
                __builtin_prefetch(ahead + kRecordSize - 1);
            }
            std::memcpy(run.get() + i * kRecordSize, recordAt(order[from + i]), kRecordSize);
        }
        const auto length = static_cast<qint64>(taken * kRecordSize);
        first.write(run.get(), length);
        second.write(run.get(), length);
    }
}

void writeInOrder(const QByteArray &records, const std::vector<qint32> &order, AtomicFileWriter &first,
                  AtomicFileWriter &second)
{
    if (order.size() <= kPiecesPerWrite)
        writeAsTheyLie(records, order, first, second);
    else
        writeCopiedInRuns(records, order, first, second);
}

// The part of the scratch file beyond the first `keep` bytes, which a new scratch copy
// keeps. A link under the name is never followed, and what it points to is left alone; a
// folder or a pipe under the name is refused.
MaybeError readScratchTail(const QString &path, qsizetype keep, QByteArray &tail)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ELOOP ? MaybeError() : StoreError::fromErrno(kSaveAction, path, errno);
    MaybeError error;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        error = StoreError::fromErrno(kSaveAction, path, errno);
    else if (S_ISDIR(info.st_mode))
        error = StoreError::fromErrno(kSaveAction, path, EISDIR);
    else if (!S_ISREG(info.st_mode))
        error = StoreError{kSaveAction, path, QStringLiteral("it is not a regular file")};
    else if (info.st_size > keep) {
        tail.resize(static_cast<qsizetype>(info.st_size - keep));
        const ssize_t got = preadAll(fd, tail.data(), static_cast<std::size_t>(tail.size()), static_cast<off_t>(keep));
        if (got < 0)
            error = StoreError::fromErrno(kSaveAction, path, errno);
        tail.resize(std::max<qsizetype>(got, 0));
    }
    ::close(fd);
    return error;
}

// True when the user has stopped the rebuild.
bool stopped(const CancelQuestion &cancelled)
{
    return cancelled && cancelled();
}

// A rebuild only moves whole records, so the list is never decoded.
MaybeError rebuildSorted(Store &store, const QByteArray &records, const CancelQuestion &cancelled,
                         std::size_t keptInOrder = 0)
{
    if (stopped(cancelled))
        return StoreError::cancelled(kSaveAction, store.listPath());
    const std::vector<qint32> order = sortedOrder(
        std::span<const uchar>(reinterpret_cast<const uchar *>(records.constData()),
                               static_cast<std::size_t>(records.size())),
        store.sortOrder(), keptInOrder);

    // The list read above must still be the one the name shows, as it was counted, or the
    // new list would be built from a version another program has already replaced, or
    // drop what it added to the list, or fill what it cut with empty records.
    if (MaybeError error = store.checkUnchanged())
        return error;
    // The new data file is begun first: a read-only list or folder is refused before the
    // scratch file is touched. It is synced before its rename and its folder after it,
    // so the new list survives a power cut once the rebuild has succeeded.
    AtomicFileWriter data(store.listPath());
    // The scratch file gets the sorted copy, and a longer scratch file keeps its records
    // beyond the sorted ones. It is replaced as a whole, the way the list is, never
    // written in place: a link under its name, hard or symbolic, is replaced by a file of
    // its own, so nothing it shares an inode with (the list, say) is ever written through
    // it, and a kill leaves the old scratch copy or the new one. Nothing reads the scratch
    // file back, so it is not synced: a power cut may lose it, never the list. In the
    // list's own folder the sync of the folder after the list's rename makes the scratch
    // file's name durable too.
    AtomicFileWriter scratch(store.scratchPath(), AtomicFileWriter::Links::ReplaceLink,
                             AtomicFileWriter::Durability::KillSafe);
    QByteArray scratchTail;
    MaybeError error = data.open();
    if (!error && stopped(cancelled))
        error = StoreError::cancelled(kSaveAction, store.listPath());
    if (!error)
        error = readScratchTail(store.scratchPath(), records.size(), scratchTail);
    if (!error)
        error = scratch.open();
    if (!error) {
        writeInOrder(records, order, scratch, data);
        scratch.write(scratchTail);
    }
    // The last moment the list and the scratch copy can stay as they were: the writers,
    // going without their commits, remove the new files they wrote.
    if (!error && stopped(cancelled))
        error = StoreError::cancelled(kSaveAction, store.listPath());
    // Writing a long list takes a while, in which another program may still have changed
    // the old one.
    if (!error)
        error = store.checkUnchanged();
    if (!error)
        error = scratch.commit();
    if (!error)
        error = data.commit();
    // A folder that refuses to sync after the rename (some file systems cannot) leaves the
    // new list complete under its name: the handle must follow it, and there is nothing
    // to undo or report.
    if (error && !data.replaced())
        return error;
    return store.takeRebuiltList(static_cast<qint32>(records.size() / static_cast<qsizetype>(kRecordSize)),
                                 data.notice());
}

void applyEdit(QByteArray &records, const std::optional<RecordEdit> &edit)
{
    if (edit && edit->recordNo >= 1 && edit->recordNo <= records.size() / static_cast<qsizetype>(kRecordSize))
        encodeInto(records, edit->recordNo - 1, edit->record);
}

} // namespace

std::vector<qint32> sortedOrder(std::span<const uchar> records, SortField field, std::size_t keptInOrder)
{
    return field == SortField::Book
        ? orderByKey<FixedText<15>::Width>(records, 2, keptInOrder)
        : orderByKey<FixedText<50>::Width>(records, kRecordSize - FixedText<50>::Width, keptInOrder);
}

MaybeError sortList(Store &store, const std::optional<RecordEdit> &edit, const CancelQuestion &cancelled)
{
    QByteArray list;
    if (MaybeError error = store.readCounted(list))
        return error;
    applyEdit(list, edit);
    return rebuildSorted(store, list, cancelled);
}

MaybeError addRecord(Store &store, const VerseRecord &record, const std::optional<RecordEdit> &edit,
                     const CancelQuestion &cancelled)
{
    return addRecords(store, std::span<const VerseRecord>(&record, 1), edit, cancelled);
}

MaybeError addRecords(Store &store, std::span<const VerseRecord> records, const std::optional<RecordEdit> &edit,
                      const CancelQuestion &cancelled)
{
    QByteArray list;
    if (MaybeError error = store.readCounted(list, static_cast<qint32>(records.size())))
        return error;
    applyEdit(list, edit);
    qint32 index = static_cast<qint32>(list.size() / static_cast<qsizetype>(kRecordSize));
    list.resize(list.size() + static_cast<qsizetype>(records.size()) * static_cast<qsizetype>(kRecordSize));
    for (const VerseRecord &record : records)
        encodeInto(list, index++, record);
    return rebuildSorted(store, list, cancelled);
}

MaybeError addStoredRecords(Store &store, QByteArray records)
{
    const auto added = static_cast<std::size_t>(records.size()) / kRecordSize;
    if (store.recordCount() <= 0)
        return rebuildSorted(store, records, {}, added);
    QByteArray list;
    if (MaybeError error = store.readCounted(list, static_cast<qint32>(added)))
        return error;
    list.append(records);
    records = QByteArray();
    return rebuildSorted(store, list, {}, added);
}

MaybeError deleteRecord(Store &store, qint32 recordNo, const CancelQuestion &cancelled)
{
    if (recordNo < 1 || recordNo > store.recordCount())
        return StoreError{QStringLiteral("delete a record of"), store.listPath(),
                          QStringLiteral("record %1 does not exist").arg(recordNo)};
    QByteArray list;
    if (MaybeError error = store.readCounted(list))
        return error;
    list.remove(static_cast<qsizetype>(recordNo - 1) * static_cast<qsizetype>(kRecordSize),
                static_cast<qsizetype>(kRecordSize));
    return rebuildSorted(store, list, cancelled);
}

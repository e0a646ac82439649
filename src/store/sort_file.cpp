#include "sort_file.h"

#include "store/atomic_file.h"
#include "store/cp1252.h"
#include "store/store.h"
#include "store/write_loop.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <numeric>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

constexpr std::size_t kRecordSize = VerseRecord::Size;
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

// Each byte's place among the characters the character set gives the 256 bytes, so
// that bytes compare as their characters do.
std::array<uchar, 256> characterRanks()
{
    std::array<uchar, 256> bytes{};
    std::iota(bytes.begin(), bytes.end(), uchar(0));
    std::sort(bytes.begin(), bytes.end(), [](uchar a, uchar b) { return cp1252::decode(a) < cp1252::decode(b); });
    std::array<uchar, 256> rank{};
    for (std::size_t place = 0; place < bytes.size(); ++place)
        rank[bytes[place]] = static_cast<uchar>(place);
    return rank;
}

// The order of the records by their key of `Width` characters at `offset`, the book
// right after the two bytes of the hidden number or the topic in a record's last bytes.
// Each key is copied out once as ranks: one byte that puts keys at or above "zz" last,
// then each character's place. Ranked keys compare as bytes, and they lie side by side
// instead of scattered through the list.
template <std::size_t Width>
std::vector<qint32> orderByKey(std::span<const uchar> records, std::size_t offset, std::size_t keptInOrder)
{
    using RankedKey = std::array<uchar, 1 + Width>;
    const std::array<uchar, 256> rank = characterRanks();
    const std::size_t count = records.size() / kRecordSize;
    std::vector<RankedKey> keys(count);
    for (std::size_t i = 0; i < count; ++i) {
        const uchar *key = records.data() + i * kRecordSize + offset;
        keys[i][0] = belowZz(key) ? 0 : 1;
        std::transform(key, key + Width, keys[i].begin() + 1, [&rank](uchar byte) { return rank[byte]; });
    }
    // Indices from the last record to the first, so that a stable sort leaves equal keys
    // last record first; the records kept in order go ahead of them, first to last.
    std::vector<qint32> order(count);
    const std::size_t kept = std::min(keptInOrder, count);
    std::iota(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(kept), static_cast<qint32>(count - kept));
    std::iota(order.rbegin(), order.rend() - static_cast<std::ptrdiff_t>(kept), 0);
    std::stable_sort(order.begin(), order.end(), [&keys](qint32 a, qint32 b) {
        return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
    });
    return order;
}

void encodeInto(QByteArray &records, qint32 index, const VerseRecord &record)
{
    auto *at = reinterpret_cast<uchar *>(records.data()) + static_cast<std::size_t>(index) * kRecordSize;
    record.encode(std::span<uchar, kRecordSize>(at, kRecordSize));
}

// The records in `order`, as the pieces of one gathered write, with room for one piece
// more. They point into `records`, which must outlive them, so the list is written in
// its new order without a second copy of it.
std::vector<iovec> piecesInOrder(const QByteArray &records, const std::vector<qint32> &order)
{
    // A write only reads its pieces; iovec has no constant form.
    auto *base = const_cast<char *>(records.constData());
    std::vector<iovec> pieces;
    pieces.reserve(order.size() + 1);
    for (const qint32 index : order)
        pieces.push_back({base + static_cast<std::size_t>(index) * kRecordSize, kRecordSize});
    return pieces;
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

// The scratch file gets the sorted copy, and a longer scratch file keeps its records
// beyond the sorted ones. It is replaced as a whole, the way the list is, never written
// in place: a link under its name, hard or symbolic, is replaced by a file of its own, so
// nothing it shares an inode with (the list, say) is ever written through it, and a kill
// leaves the old scratch copy or the new one. Nothing reads the scratch file back, so it
// is not synced: a power cut may lose it, never the list. In the list's own folder the
// sync of the folder after the list's rename makes the scratch file's name durable too.
MaybeError writeScratch(AtomicFileWriter &scratch, const QString &path, std::vector<iovec> &sorted,
                        qsizetype sortedBytes)
{
    QByteArray tail;
    if (MaybeError error = readScratchTail(path, sortedBytes, tail))
        return error;
    MaybeError error = scratch.open();
    sorted.push_back({tail.data(), static_cast<std::size_t>(tail.size())});
    if (!error)
        error = scratch.write(sorted);
    sorted.pop_back();
    if (!error)
        error = scratch.commit();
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
    std::vector<iovec> sorted = piecesInOrder(
        records, sortedOrder(std::span<const uchar>(reinterpret_cast<const uchar *>(records.constData()),
                                                    static_cast<std::size_t>(records.size())),
                             store.sortOrder(), keptInOrder));

    // The list read above must still be the one the name shows, as it was counted, or the
    // new list would be built from a version another program has already replaced, or
    // drop what it added to the list, or fill what it cut with empty records.
    if (MaybeError error = store.checkUnchanged())
        return error;
    // The old scratch copy the scratch writer swaps out goes with the writer, after the
    // list's writer has put the new list in place.
    AtomicFileWriter scratch(store.scratchPath(), AtomicFileWriter::Links::ReplaceLink,
                             AtomicFileWriter::Durability::KillSafe);
    // The new data file is begun first: a read-only list or folder is refused before the
    // scratch file is touched. It is synced before its rename and its folder after it,
    // so the new list survives a power cut once the rebuild has succeeded.
    AtomicFileWriter data(store.listPath());
    MaybeError error = data.open();
    if (!error && stopped(cancelled))
        error = StoreError::cancelled(kSaveAction, store.listPath());
    if (!error)
        error = writeScratch(scratch, store.scratchPath(), sorted, records.size());
    if (!error)
        error = data.write(sorted);
    // The last moment the list can stay as it was: the writer, going without its commit,
    // removes the new file it wrote.
    if (!error && stopped(cancelled))
        error = StoreError::cancelled(kSaveAction, store.listPath());
    // Writing a long list takes a while, in which another program may still have changed
    // the old one.
    if (!error)
        error = store.checkUnchanged();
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

#include "sort_file.h"

#include "store/atomic_file.h"
#include "store/cp1252.h"
#include "store/store_state.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kRecordSize = VerseRecord::Size;
const QString kSaveAction = QStringLiteral("save");

// Where the key lies in a stored record: the book right after the two bytes of the hidden
// number, the topic in the record's last 50 bytes.
std::size_t keyOffset(SortField field)
{
    return field == SortField::Book ? 2 : kRecordSize - FixedText<50>::Width;
}

std::size_t keyWidth(SortField field)
{
    return field == SortField::Book ? FixedText<15>::Width : FixedText<50>::Width;
}

// The list's order picks the smallest key not above the two-character text
// "zz", comparing the full-width key with it as texts. A key that starts with "zz" is
// longer than "zz" with the same start and so compares above it; a key is below it when
// its first character is below 'z', or it is 'z' and the second is below 'z'. Keys of
// the upper half all decode to codes above 'z'.
bool belowZz(const uchar *key)
{
    const char16_t first = cp1252::decode(key[0]);
    return first < u'z' || (first == u'z' && cp1252::decode(key[1]) < u'z');
}

// The counted records as stored, one after another, with room for `spare` more. The list
// is never decoded: a rebuild only moves whole records, and decoding every record into
// fields and encoding it again cost more than the sort itself.
MaybeError readCounted(StoreState &state, QByteArray &records, qint32 spare = 0)
{
    const qint32 count = std::max(state.RecordCount, 0);
    records.reserve(static_cast<qsizetype>(count + spare) * static_cast<qsizetype>(kRecordSize));
    records.resize(static_cast<qsizetype>(count) * static_cast<qsizetype>(kRecordSize));
    auto *out = reinterpret_cast<uchar *>(records.data());
    for (qint32 n = 1; n <= count;) {
        const Expected<std::span<const uchar>> run = state.Files.storedRun(state.FileNo, n);
        if (!run)
            return run.error();
        const qint32 taken = static_cast<qint32>(
            std::min<qint64>(static_cast<qint64>(run->size() / kRecordSize), count - n + 1));
        std::memcpy(out, run->data(), static_cast<std::size_t>(taken) * kRecordSize);
        out += static_cast<std::size_t>(taken) * kRecordSize;
        n += taken;
    }
    return std::nullopt;
}

void encodeInto(QByteArray &records, qint32 index, const VerseRecord &record)
{
    auto *at = reinterpret_cast<uchar *>(records.data()) + static_cast<std::size_t>(index) * kRecordSize;
    record.encode(std::span<uchar, kRecordSize>(at, kRecordSize));
}

// Moves the records into `order` in place, one cycle of the permutation at a time, so
// the list is never held twice.
void permute(QByteArray &records, const std::vector<qint32> &order)
{
    auto *base = reinterpret_cast<uchar *>(records.data());
    auto at = [base](qint32 index) { return base + static_cast<std::size_t>(index) * kRecordSize; };
    std::vector<char> placed(order.size(), 0);
    std::array<uchar, kRecordSize> held{};
    for (qint32 start = 0; start < static_cast<qint32>(order.size()); ++start) {
        if (placed[static_cast<std::size_t>(start)])
            continue;
        std::memcpy(held.data(), at(start), kRecordSize);
        qint32 to = start;
        for (;;) {
            placed[static_cast<std::size_t>(to)] = 1;
            const qint32 from = order[static_cast<std::size_t>(to)];
            if (from == start) {
                std::memcpy(at(to), held.data(), kRecordSize);
                break;
            }
            // The next record of the cycle is known now; asking for it early hides
            // the wait for memory behind this copy.
            const uchar *next = at(order[static_cast<std::size_t>(from)]);
            for (std::size_t line = 0; line < kRecordSize; line += 64)
                __builtin_prefetch(next + line);
            std::memcpy(at(to), at(from), kRecordSize);
            to = from;
        }
    }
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
        qsizetype done = 0;
        while (done < tail.size()) {
            const ssize_t n = ::pread(fd, tail.data() + done, static_cast<size_t>(tail.size() - done),
                                      static_cast<off_t>(keep + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                error = StoreError::fromErrno(kSaveAction, path, errno);
            if (n <= 0)
                break;
            done += n;
        }
        tail.resize(done);
    }
    ::close(fd);
    return error;
}

// The scratch file gets the sorted copy, and a longer scratch file keeps its records
// beyond the sorted ones. It is replaced as a whole, the
// way the list is, never written in place: a link under its name, hard or symbolic, is
// replaced by a file of its own, so nothing it shares an inode with (the list, say) is
// ever written through it, and a kill leaves the old scratch copy or the new one.
MaybeError writeScratch(StoreState &state, const QByteArray &bytes)
{
    QByteArray tail;
    if (MaybeError error = readScratchTail(state.TempPath, bytes.size(), tail))
        return error;
    AtomicFileWriter scratch(state.TempPath, AtomicFileWriter::Links::ReplaceLink);
    MaybeError error = scratch.open();
    if (!error)
        error = scratch.write(bytes);
    if (!error)
        error = scratch.write(tail);
    if (!error)
        error = scratch.commit();
    // A folder that refuses to sync after the rename leaves the new copy in place all the same.
    return scratch.replaced() ? MaybeError() : error;
}

MaybeError rebuildSorted(StoreState &state, QByteArray &bytes)
{
    const std::span<const uchar> records(reinterpret_cast<const uchar *>(bytes.constData()),
                                         static_cast<std::size_t>(bytes.size()));
    permute(bytes, sortedOrder(records, sortFieldFor(state.SortKey)));

    // The list read above must still be the one the name shows, or the new list would
    // be built from a version another program has already replaced.
    state.Notice.reset();
    if (MaybeError error = state.Files.checkStillNamed(state.FileNo))
        return error;
    // The new data file is begun first: a read-only list or folder is refused before the
    // scratch file is touched.
    AtomicFileWriter data(state.DataPath);
    MaybeError error = data.open();
    if (!error)
        error = writeScratch(state, bytes);
    if (!error)
        error = data.write(bytes);
    if (!error)
        error = data.commit();
    // A folder that refuses to sync after the rename (some file systems cannot) leaves the
    // new list complete under its name: the handle must follow it, and there is nothing
    // to undo or report.
    if (error && !data.replaced())
        return error;
    state.Notice = data.notice();

    // The handle still reads the old file, which the rename has unlinked.
    state.Files.close(state.FileNo);
    state.RecordCount = static_cast<qint32>(bytes.size() / static_cast<qsizetype>(kRecordSize));
    const Expected<qint16> reopened = state.Files.OpenRecordFile(state.DataPath, 2, VerseRecord::Size);
    if (!reopened)
        return reopened.error();
    state.FileNo = *reopened;
    return std::nullopt;
}

void applyEdit(QByteArray &records, const std::optional<RecordEdit> &edit)
{
    if (edit && edit->recordNo >= 1 && edit->recordNo <= records.size() / static_cast<qsizetype>(kRecordSize))
        encodeInto(records, edit->recordNo - 1, edit->record);
}

} // namespace

SortField sortFieldFor(const QString &sortKey)
{
    return sortKey == u"book" ? SortField::Book : SortField::Topic;
}

std::vector<qint32> sortedOrder(std::span<const uchar> records, SortField field)
{
    // A list has few distinct keys (the books of the canon, a user's topics), each shared
    // by many records, and comparing two equal keys means reading both to the end. So
    // each distinct key is found once, only those are sorted, and the records are then
    // dealt into their keys' places, last record first so equal keys go that way.
    const std::size_t width = keyWidth(field);
    const std::size_t count = records.size() / kRecordSize;
    std::unordered_map<std::string_view, qint32> groupOf;
    std::vector<const uchar *> distinct;
    std::vector<qint32> group(count);
    // The keys lie a record apart, farther than the processor fetches ahead by itself.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < count; ++i) {
        const uchar *key = records.data() + i * kRecordSize + keyOffset(field);
        if (i + kAhead < count) {
            __builtin_prefetch(key + kAhead * kRecordSize);
            __builtin_prefetch(key + kAhead * kRecordSize + width - 1);
        }
        const auto [at, added] = groupOf.try_emplace(
            std::string_view(reinterpret_cast<const char *>(key), width), static_cast<qint32>(distinct.size()));
        if (added)
            distinct.push_back(key);
        group[i] = at->second;
    }

    std::vector<qint32> keyOrder(distinct.size());
    std::iota(keyOrder.begin(), keyOrder.end(), 0);
    std::sort(keyOrder.begin(), keyOrder.end(), [&](qint32 a, qint32 b) {
        const uchar *ka = distinct[static_cast<std::size_t>(a)];
        const uchar *kb = distinct[static_cast<std::size_t>(b)];
        const bool earlyA = belowZz(ka);
        const bool earlyB = belowZz(kb);
        if (earlyA != earlyB)
            return earlyA;
        return fixedtext::compare(ka, kb, width) < 0;
    });

    // Where each key's run of records starts in the new order.
    std::vector<qint32> runStart(distinct.size() + 1, 0);
    std::vector<qint32> place(distinct.size());
    for (std::size_t rank = 0; rank < keyOrder.size(); ++rank)
        place[static_cast<std::size_t>(keyOrder[rank])] = static_cast<qint32>(rank);
    for (qint32 g : group)
        ++runStart[static_cast<std::size_t>(place[static_cast<std::size_t>(g)]) + 1];
    for (std::size_t rank = 1; rank < runStart.size(); ++rank)
        runStart[rank] += runStart[rank - 1];

    std::vector<qint32> order(count);
    for (std::size_t i = count; i-- > 0;) {
        qint32 &next = runStart[static_cast<std::size_t>(place[static_cast<std::size_t>(group[i])])];
        order[static_cast<std::size_t>(next++)] = static_cast<qint32>(i);
    }
    return order;
}

MaybeError SortFile(StoreState &state, const std::optional<RecordEdit> &edit)
{
    QByteArray list;
    if (MaybeError error = readCounted(state, list))
        return error;
    applyEdit(list, edit);
    return rebuildSorted(state, list);
}

MaybeError addRecord(StoreState &state, const VerseRecord &record, const std::optional<RecordEdit> &edit)
{
    return addRecords(state, std::span<const VerseRecord>(&record, 1), edit);
}

MaybeError addRecords(StoreState &state, std::span<const VerseRecord> records, const std::optional<RecordEdit> &edit)
{
    QByteArray list;
    if (MaybeError error = readCounted(state, list, static_cast<qint32>(records.size())))
        return error;
    applyEdit(list, edit);
    qint32 index = static_cast<qint32>(list.size() / static_cast<qsizetype>(kRecordSize));
    list.resize(list.size() + static_cast<qsizetype>(records.size()) * static_cast<qsizetype>(kRecordSize));
    for (const VerseRecord &record : records)
        encodeInto(list, index++, record);
    return rebuildSorted(state, list);
}

MaybeError deleteRecord(StoreState &state, qint32 recordNo)
{
    if (recordNo < 1 || recordNo > state.RecordCount)
        return StoreError{QStringLiteral("delete a record of"), state.DataPath,
                          QStringLiteral("record %1 does not exist").arg(recordNo)};
    QByteArray list;
    if (MaybeError error = readCounted(state, list))
        return error;
    list.remove(static_cast<qsizetype>(recordNo - 1) * static_cast<qsizetype>(kRecordSize),
                static_cast<qsizetype>(kRecordSize));
    return rebuildSorted(state, list);
}

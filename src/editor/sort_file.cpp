#include "sort_file.h"

#include "store/atomic_file.h"
#include "store/cp1252.h"
#include "store/store_state.h"

#include <algorithm>
#include <numeric>

namespace {

const uchar *keyOf(const VerseRecord &record, SortField field)
{
    return field == SortField::Book ? record.Book.bytes().data() : record.Topic.bytes().data();
}

std::size_t keyWidth(SortField field)
{
    return field == SortField::Book ? FixedText<15>::Width : FixedText<50>::Width;
}

// The list's historic order picked the smallest key not above the two-character text
// "zz", comparing the full-width key with it as texts. A key that starts with "zz" is
// longer than "zz" with the same start and so compares above it; a key is below it when
// its first character is below 'z', or it is 'z' and the second is below 'z'. Keys of
// the upper half all decode to codes above 'z'.
bool belowZz(const uchar *key)
{
    const char16_t first = cp1252::decode(key[0]);
    return first < u'z' || (first == u'z' && cp1252::decode(key[1]) < u'z');
}

MaybeError readCounted(StoreState &state, std::vector<VerseRecord> &records)
{
    records.resize(static_cast<std::size_t>(std::max(state.RecordCount, 0)));
    for (qint32 n = 1; n <= state.RecordCount; ++n) {
        if (MaybeError error = state.Files.read(state.FileNo, n, records[static_cast<std::size_t>(n - 1)]))
            return error;
    }
    return std::nullopt;
}

QByteArray encodeInOrder(const std::vector<VerseRecord> &records, const std::vector<qint32> &order)
{
    QByteArray bytes(static_cast<qsizetype>(order.size() * VerseRecord::Size), Qt::Uninitialized);
    auto *out = reinterpret_cast<uchar *>(bytes.data());
    for (qint32 index : order) {
        records[static_cast<std::size_t>(index)].encode(std::span<uchar, VerseRecord::Size>(out, VerseRecord::Size));
        out += VerseRecord::Size;
    }
    return bytes;
}

// The scratch file gets the sorted copy over its start, record by record in place, the
// way the list has always left it; a longer file keeps its tail. It is only ever written,
// so a failure part way through harms nothing, but it must still stop the sort before the
// data file is touched.
MaybeError writeScratch(StoreState &state, const std::vector<VerseRecord> &records,
                        const std::vector<qint32> &order)
{
    const Expected<qint16> scratch = state.Files.OpenRecordFile(state.TempPath, 2, VerseRecord::Size);
    if (!scratch)
        return scratch.error();
    MaybeError error;
    for (std::size_t i = 0; i < order.size() && !error; ++i)
        error = state.Files.write(*scratch, static_cast<qint32>(i + 1), records[static_cast<std::size_t>(order[i])]);
    state.Files.close(*scratch);
    return error;
}

MaybeError rebuildSorted(StoreState &state, const std::vector<VerseRecord> &records)
{
    const std::vector<qint32> order = sortedOrder(records, sortFieldFor(state.SortKey));
    const QByteArray bytes = encodeInOrder(records, order);

    // The new data file is begun first: a read-only list or folder is refused before the
    // scratch file is touched.
    AtomicFileWriter data(state.DataPath);
    MaybeError error = data.open();
    if (!error)
        error = writeScratch(state, records, order);
    if (!error)
        error = data.write(bytes);
    if (!error)
        error = data.commit();
    // A folder that refuses to sync after the rename (some file systems cannot) leaves the
    // new list complete under its name: the handle must follow it, and there is nothing
    // to undo or report.
    if (error && !data.replaced())
        return error;

    // The handle still reads the old file, which the rename has unlinked.
    state.Files.close(state.FileNo);
    state.RecordCount = static_cast<qint32>(records.size());
    const Expected<qint16> reopened = state.Files.OpenRecordFile(state.DataPath, 2, VerseRecord::Size);
    if (!reopened)
        return reopened.error();
    state.FileNo = *reopened;
    return std::nullopt;
}

void applyEdit(std::vector<VerseRecord> &records, const std::optional<RecordEdit> &edit)
{
    if (edit && edit->recordNo >= 1 && edit->recordNo <= static_cast<qint64>(records.size()))
        records[static_cast<std::size_t>(edit->recordNo - 1)] = edit->record;
}

} // namespace

SortField sortFieldFor(const QString &sortKey)
{
    return sortKey == u"book" ? SortField::Book : SortField::Topic;
}

std::vector<qint32> sortedOrder(const std::vector<VerseRecord> &records, SortField field)
{
    const std::size_t width = keyWidth(field);
    std::vector<char> early(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        early[i] = belowZz(keyOf(records[i], field)) ? 1 : 0;

    std::vector<qint32> order(records.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qint32 a, qint32 b) {
        const auto ia = static_cast<std::size_t>(a);
        const auto ib = static_cast<std::size_t>(b);
        if (early[ia] != early[ib])
            return early[ia] > early[ib];
        const int c = textcodec::compare(keyOf(records[ia], field), keyOf(records[ib], field), width);
        return c != 0 ? c < 0 : a > b;
    });
    return order;
}

MaybeError SortFile(StoreState &state, const std::optional<RecordEdit> &edit)
{
    std::vector<VerseRecord> list;
    if (MaybeError error = readCounted(state, list))
        return error;
    applyEdit(list, edit);
    return rebuildSorted(state, list);
}

MaybeError addRecord(StoreState &state, const VerseRecord &record, const std::optional<RecordEdit> &edit)
{
    std::vector<VerseRecord> list;
    if (MaybeError error = readCounted(state, list))
        return error;
    applyEdit(list, edit);
    list.push_back(record);
    return rebuildSorted(state, list);
}

MaybeError deleteRecord(StoreState &state, qint32 recordNo)
{
    if (recordNo < 1 || recordNo > state.RecordCount)
        return StoreError{QStringLiteral("delete a record of"), state.DataPath,
                          QStringLiteral("record %1 does not exist").arg(recordNo)};
    std::vector<VerseRecord> list;
    if (MaybeError error = readCounted(state, list))
        return error;
    list.erase(list.begin() + (recordNo - 1));
    return rebuildSorted(state, list);
}

#include "crash_operations.h"

#include "store/sort_file.h"

#include <QDir>

#include <algorithm>
#include <numeric>

namespace {

constexpr qsizetype kRecord = static_cast<qsizetype>(VerseRecord::Size);

// Where the two keys of the list lie in a record, and how wide they are.
constexpr qsizetype kBookAt = 2;
constexpr qsizetype kBookWidth = 15;
constexpr qsizetype kTopicAt = 421;
constexpr qsizetype kTopicWidth = 50;

QList<QByteArray> splitRecords(const QByteArray &list)
{
    QList<QByteArray> records;
    for (qsizetype at = 0; at + kRecord <= list.size(); at += kRecord)
        records.append(list.mid(at, kRecord));
    return records;
}

// The order the list is kept in, for lists whose keys are plain ASCII below "zz" (the
// crash test's list is made so): keys ascending byte by byte over the field's full width,
// equal keys last record first. Bytes below 128 are their own character codes, so a byte
// order is the character order there; any other key stops the test rather than pass for
// a check.
QByteArray sortedList(const QList<QByteArray> &records, qsizetype keyAt, qsizetype width)
{
    for (const QByteArray &record : records) {
        const QByteArray key = record.mid(keyAt, width);
        if (std::any_of(key.begin(), key.end(), [](char c) { return static_cast<uchar>(c) >= 128; })
            || key.left(2) >= QByteArrayLiteral("zz"))
            qFatal("the crash test's model only knows ASCII keys below \"zz\"");
    }
    std::vector<qsizetype> order(static_cast<size_t>(records.size()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int c = records[a].mid(keyAt, width).compare(records[b].mid(keyAt, width));
        return c != 0 ? c < 0 : a > b;
    });
    QByteArray out;
    for (qsizetype index : order)
        out += records[index];
    return out;
}

// The record Add appends, written out byte by byte: hidden number 0, "Acts" 2:38, a text
// and the topic "Repentance", each text filled with blanks to its width.
QByteArray addedRecordBytes()
{
    QByteArray bytes(kRecord, ' ');
    const auto put = [&bytes](qsizetype at, const QByteArray &text) { bytes.replace(at, text.size(), text); };
    put(0, QByteArray("\x00\x00", 2));
    put(kBookAt, "Acts");
    put(17, QByteArray("\x02\x00\x26\x00", 4));
    put(21, "Repent, and be baptized every one of you.");
    put(kTopicAt, "Repentance");
    return bytes;
}

// The record Delete removes: one in the middle, so records on both sides of it move.
constexpr qint32 kDeletedRecord = 777;

// The record the user types over: one in the middle, so the list goes on after it.
constexpr qint32 kEditedRecord = 555;

// The list with record `recordNo` (1 or more) replaced by `record`.
QByteArray withRecord(const QByteArray &list, qint32 recordNo, const QByteArray &record)
{
    QByteArray out = list;
    out.replace((recordNo - 1) * kRecord, kRecord, record);
    return out;
}

VerseRecord decodedRecord(const QByteArray &bytes)
{
    return VerseRecord::decode(
        std::span<const uchar, VerseRecord::Size>(reinterpret_cast<const uchar *>(bytes.constData()), VerseRecord::Size));
}

// Runs one of the editor's rewrites on the list as start-up left it, with the sort key
// the user last chose.
MaybeError runEdit(const QString &folder, const std::function<void()> &started, SortField sortOrder,
                   const std::function<MaybeError(Store &)> &edit)
{
    MaybeError error;
    const std::unique_ptr<Store> store = openLikeStartUp(folder, error);
    if (error)
        return error;
    store->setSortOrder(sortOrder);
    started();
    return edit(*store);
}

// Stores the fields over a record in place, as the editor does when the user edits the
// record shown and moves on with Next: the record shown is read first, the edit written
// over it, and the next record read and shown.
MaybeError storeInPlace(const QString &folder, const std::function<void()> &started)
{
    MaybeError error;
    const std::unique_ptr<Store> store = openLikeStartUp(folder, error);
    if (error)
        return error;
    if (const Expected<VerseRecord> shown = store->read(kEditedRecord); !shown)
        return shown.error();
    started();
    if (MaybeError written = store->write(kEditedRecord, decodedRecord(addedRecordBytes())))
        return written;
    if (const Expected<VerseRecord> next = store->read(kEditedRecord + 1); !next)
        return next.error();
    return std::nullopt;
}

} // namespace

std::unique_ptr<Store> openLikeStartUp(const QString &folder, MaybeError &error)
{
    auto store = std::make_unique<Store>(Store::listPathIn(folder));
    error = store->open();
    return store;
}

const std::vector<CrashOperation> &crashOperations()
{
    const QString scratch = QStringLiteral("Tmp.Tmp");
    static const std::vector<CrashOperation> operations = {
        {QStringLiteral("store"), 1,
         [](const QByteArray &before) { return withRecord(before, kEditedRecord, addedRecordBytes()); },
         storeInPlace, QString()},
        {QStringLiteral("sort-book"), 1,
         [](const QByteArray &before) { return sortedList(splitRecords(before), kBookAt, kBookWidth); },
         [](const QString &folder, const std::function<void()> &started) {
             return runEdit(folder, started, SortField::Book, [](Store &store) { return sortList(store); });
         },
         scratch},
        // Sort Topic clicked with the fields edited: the edit is stored by the sort itself.
        {QStringLiteral("sort-topic"), 1,
         [](const QByteArray &before) {
             return sortedList(splitRecords(withRecord(before, kEditedRecord, addedRecordBytes())), kTopicAt,
                               kTopicWidth);
         },
         [](const QString &folder, const std::function<void()> &started) {
             return runEdit(folder, started, SortField::Topic, [](Store &store) {
                 return sortList(store, RecordEdit{kEditedRecord, decodedRecord(addedRecordBytes())});
             });
         },
         scratch},
        // The first add after start-up sorts by topic: no sort order has been chosen yet.
        {QStringLiteral("add"), 1,
         [](const QByteArray &before) {
             return sortedList(splitRecords(before) << addedRecordBytes(), kTopicAt, kTopicWidth);
         },
         [](const QString &folder, const std::function<void()> &started) {
             const VerseRecord record = decodedRecord(addedRecordBytes());
             return runEdit(folder, started, SortField::Topic,
                            [&record](Store &store) { return addRecord(store, record); });
         },
         scratch},
        {QStringLiteral("delete"), 1,
         [](const QByteArray &before) {
             QList<QByteArray> records = splitRecords(before);
             records.removeAt(kDeletedRecord - 1);
             return sortedList(records, kBookAt, kBookWidth);
         },
         [](const QString &folder, const std::function<void()> &started) {
             return runEdit(folder, started, SortField::Book,
                            [](Store &store) { return deleteRecord(store, kDeletedRecord); });
         },
         scratch},
    };
    return operations;
}

const CrashOperation *findCrashOperation(const QString &name)
{
    for (const CrashOperation &operation : crashOperations()) {
        if (operation.name == name)
            return &operation;
    }
    return nullptr;
}

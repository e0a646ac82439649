#pragma once

#include "store/store.h"
#include "store/store_error.h"
#include "store/verse_record.h"

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <span>
#include <vector>

// Keeping the data file in order. The list has no index: its order is the order of the
// records in "Pellan.Dat", so every sort, add and delete writes the whole file anew.
//
// Each of them reads the counted records (1 to recordCount()) into memory, makes the new
// list there and replaces the data file in one step: the new file is written beside the
// old one, synced and renamed over it, so a crash, a kill or a full disk at any moment
// leaves either the old list or the new one, complete. Before that, "Tmp.Tmp" gets the
// sorted list as well, replaced the same way but not synced, as nothing reads it back: a
// kill leaves the old scratch copy or the new one, and only a power cut may lose it. A
// longer scratch file from an earlier sort keeps its records beyond the sorted ones. A
// list or folder that cannot take the new file is refused before the scratch file is
// touched, and so is a list that another program has replaced since it was opened
// (RecordFile::stale() is then true for the error). On success the store holds the new
// list open with its new count, and its notice says what the new file could not keep of
// the old one's owner and permissions, if anything. On failure the data file is exactly
// as it was and the error names the file and the system's reason.
//
// Nothing here shows anything; the window that acted reports the error.
//
// Each takes a question it asks between its steps, last just before the new list takes
// the name: when it answers true, the rebuild stops there with StoreError::cancelled(),
// its temporary files removed and the data file exactly as it was.
using CancelQuestion = std::function<bool()>;

// The fields' content as an edit of one record, stored by the same rebuild. An edit of a
// record past recordCount() is dropped, as the rebuild keeps only the counted records.
struct RecordEdit {
    qint32 recordNo = 0;
    VerseRecord record;
};

// The order the list is kept in, as positions into `records`, the stored records one
// after another (0 for record 1). Keys go
// ascending by character code over the field's full width, trailing blanks included, so
// a blank comes before letters and digits and every capital before every small letter.
// Equal keys go last record first, so each further sort flips them again. Keys at or
// above "zz" (starting with "zz", with "{" or a character of the upper half) come after
// all others, ordered by the same rule. The last `keptInOrder` records, when there are
// any, go ahead of the others among equal keys, in their own order.
std::vector<qint32> sortedOrder(std::span<const uchar> records, SortField field, std::size_t keptInOrder = 0);

// Sorts the counted records by the store's sort order.
MaybeError sortList(Store &store, const std::optional<RecordEdit> &edit = std::nullopt,
                    const CancelQuestion &cancelled = {});
// Appends `record` to the counted records and sorts them.
MaybeError addRecord(Store &store, const VerseRecord &record, const std::optional<RecordEdit> &edit = std::nullopt,
                     const CancelQuestion &cancelled = {});
// Appends `records` in their order to the counted records and sorts them, all in one
// rebuild of the data file.
MaybeError addRecords(Store &store, std::span<const VerseRecord> records,
                      const std::optional<RecordEdit> &edit = std::nullopt, const CancelQuestion &cancelled = {});
// Adds the stored records in `records` (VerseRecord::Size bytes each) to the counted
// records and sorts them, all in one rebuild. Among equal keys they go ahead of the
// list's records and keep their own order, as rows of a file do. The buffer is the
// rebuild's own when the list is empty, so a long import is never held in memory twice.
MaybeError addStoredRecords(Store &store, QByteArray records);
// Drops record `recordNo` (1 to recordCount()) and sorts the rest.
MaybeError deleteRecord(Store &store, qint32 recordNo, const CancelQuestion &cancelled = {});

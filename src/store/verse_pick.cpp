/*
 * Turns a random number into a record number and reads that one record into the texts a window
 * shows.
 */
#include "verse_pick.h"

#include "store/store.h"

#include <cmath>

qint32 pickFrom(qint32 count, double r)
{
    // With 10 records, 0.37 gives floor(4.7) = 4; with none the result is 1, which readPicked()
    // skips as above the count.
    return static_cast<qint32>(std::floor(static_cast<double>(count) * r + 1.0));
}

namespace {

void takeFields(const VerseRecord &record, PickedVerse &verse)
{
    verse.text = record.text.text();
    verse.book = record.book.text();
    verse.chapter = QString::number(record.chapter);
    verse.verse = QString::number(record.verse);
    verse.topic = record.topic.text();
    verse.picked = true;
}

} // namespace

MaybeError readPicked(const Store &store, qint32 count, qint32 pickNo, PickedVerse &verse)
{
    if (pickNo < 1 || pickNo > count)
        return std::nullopt;
    const Expected<VerseRecord> record = store.read(pickNo);
    if (!record)
        return record.error();
    takeFields(*record, verse);
    return std::nullopt;
}

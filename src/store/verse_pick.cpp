#include "verse_pick.h"

#include "store/store.h"

#include <algorithm>
#include <cmath>

qint32 pickFrom(qint32 count, double r)
{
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
    const Expected<std::span<const uchar>> run = store.storedRun(pickNo);
    if (!run)
        return run.error();
    VerseRecord record;
    VerseRecord::decode(run->first<VerseRecord::Size>(), record);
    takeFields(record, verse);
    return std::nullopt;
}

MaybeError readAndPick(const Store &store, qint32 count, qint32 pickNo, PickedVerse &verse)
{
    // Every record is read from the file, a read-ahead run at a time, but only the picked
    // one is decoded: decoding each of the others would double the time of the walk on
    // long lists.
    constexpr qint64 size = static_cast<qint64>(VerseRecord::Size);
    for (qint32 n = 1; n <= count;) {
        const Expected<std::span<const uchar>> run = store.storedRun(n);
        if (!run)
            return run.error();
        const qint32 held = static_cast<qint32>(
            std::min<qint64>(static_cast<qint64>(count) - n + 1, static_cast<qint64>(run->size()) / size));
        if (pickNo >= n && pickNo < n + held) {
            const std::size_t at = static_cast<std::size_t>(pickNo - n) * VerseRecord::Size;
            VerseRecord record;
            VerseRecord::decode(run->subspan(at).first<VerseRecord::Size>(), record);
            takeFields(record, verse);
        }
        n += held;
    }
    return std::nullopt;
}

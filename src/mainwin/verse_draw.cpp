#include "verse_draw.h"

#include "store/store_state.h"

#include <cmath>

MaybeError openDataFile(StoreState &state)
{
    // The editor leaves the data file open when the help window brings the main window
    // back, and only one handle to it may be held at a time.
    if (state.FileNo > 0 && state.Files.isOpen(state.FileNo))
        state.Files.close(state.FileNo);
    state.FileNo = state.Files.nextFree();

    state.DataPath = QStringLiteral("Pellan.Dat");
    state.TempPath = QStringLiteral("Tmp.Tmp");

    if (MaybeError error = state.Files.open(state.FileNo, state.DataPath))
        return error;
    const Expected<qint32> counted = state.Files.count(state.FileNo);
    if (!counted)
        return counted.error();
    state.RecordCount = *counted;
    return std::nullopt;
}

qint32 pickFrom(qint32 count, double r)
{
    return static_cast<qint32>(std::floor(static_cast<double>(count) * r + 1.0));
}

MaybeError readAndPick(StoreState &state, qint32 count, qint32 pickNo, DrawnVerse &verse)
{
    for (qint32 n = 1; n <= count; ++n) {
        if (MaybeError error = state.readCurrent(n))
            return error;
        if (n == pickNo) {
            const VerseRecord &record = state.CurrentRecord;
            verse.text = record.Text.text();
            verse.book = record.Book.text();
            verse.chapter = QString::number(record.Chapter);
            verse.verse = QString::number(record.Verse);
            verse.topic = record.Topic.text();
            verse.picked = true;
        }
    }
    return std::nullopt;
}

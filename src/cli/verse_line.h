#pragma once

#include "store/store_error.h"
#include "store/verse_record.h"

#include <QString>

#include <functional>
#include <span>
#include <optional>

// Reading the list without changing it, for the terminal and the notification: a verse
// to print and the whole list to export. The list is only read, so a list or folder the
// user may not write still prints and exports, and a missing list is an empty one rather
// than a new file.
namespace verseline {

// Calls `each` with every counted record in file order, reading a run of records at a
// time. A missing file has no records.
MaybeError forEachRecord(const QString &dataPath, const std::function<void(const VerseRecord &)> &each);

// Picks a record the way the main window does, from the records that have a text to
// show (hasText): r (0 <= r < 1) picks the int(count * r + 1)th of them in file order.
// With a topic, only those whose trimmed topic equals the trimmed `topic`, letters
// compared without regard to case, are picked from. Nothing when there is nothing to pick
// from.
Expected<std::optional<VerseRecord>> pick(const QString &dataPath, const std::optional<QString> &topic, float r);

// True when the stored text field shows anything once terminalText has made it fit for the
// terminal: a character other than blanks and line breaks.
bool hasText(std::span<const uchar, 400> text);

// A stored text for the terminal and the notification: blanks around it trimmed, line
// breaks (CR LF, CR, LF) as LF, and every other control character and NUL left out, as
// escape sequences would act on the terminal. The windows show a text by another rule
// (fixedtext::shownText), which ends it at its first NUL.
QString terminalText(const QString &stored);

// "Book Chapter:Verse", and " (Topic)" when the topic is not blank.
QString reference(const VerseRecord &record);

// The verse as --verse prints it: the text on its lines, then "— " and the reference.
QString terminalLines(const VerseRecord &record);

} // namespace verseline

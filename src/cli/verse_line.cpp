#include "verse_line.h"

#include "store/record_file.h"
#include "store/verse_pick.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace verseline {

namespace {

constexpr qint64 kRecordSize = static_cast<qint64>(VerseRecord::Size);

// Opens the list for reading; a missing one yields no file and no error.
Expected<std::unique_ptr<RecordFile>> openList(const QString &dataPath)
{
    Expected<std::unique_ptr<RecordFile>> opened = RecordFile::openToRead(dataPath);
    if (!opened && opened.error().errorNumber == ENOENT)
        return std::unique_ptr<RecordFile>();
    return opened;
}

// Calls `each` with records 1 to `count` of `list` in file order, a read-ahead run at a time.
MaybeError eachRecord(const RecordFile &list, qint32 count, const std::function<void(const VerseRecord &)> &each)
{
    VerseRecord record;
    for (qint32 n = 1; n <= count;) {
        const Expected<std::span<const uchar>> run = list.storedRun(n);
        if (!run)
            return run.error();
        const qint64 held = std::min<qint64>(count - n + 1, static_cast<qint64>(run->size()) / kRecordSize);
        for (qint64 at = 0; at < held; ++at) {
            VerseRecord::decode(run->subspan(static_cast<std::size_t>(at * kRecordSize)).first<VerseRecord::Size>(),
                                record);
            each(record);
        }
        n += static_cast<qint32>(held);
    }
    return std::nullopt;
}

bool topicMatches(const VerseRecord &record, const QString &topic)
{
    return fixedtext::trimBlanks(record.topic.text()).compare(topic, Qt::CaseInsensitive) == 0;
}

} // namespace

MaybeError forEachRecord(const QString &dataPath, const std::function<void(const VerseRecord &)> &each)
{
    const Expected<std::unique_ptr<RecordFile>> list = openList(dataPath);
    if (!list)
        return list.error();
    if (!*list)
        return std::nullopt;
    const Expected<qint32> count = (*list)->count();
    if (!count)
        return count.error();
    return eachRecord(**list, *count, each);
}

Expected<std::optional<VerseRecord>> pick(const QString &dataPath, const std::optional<QString> &topic, float r)
{
    const Expected<std::unique_ptr<RecordFile>> opened = openList(dataPath);
    if (!opened)
        return opened.error();
    if (!*opened)
        return std::optional<VerseRecord>();
    const RecordFile &list = **opened;
    const Expected<qint32> count = list.count();
    if (!count)
        return count.error();

    // An entry with no text, such as the blank one an Add on empty fields makes, has no
    // verse to greet anyone with, so the pick passes over it. Which entries have a text
    // is known only once each is read, so the numbers of those picked from are kept, not
    // the records.
    const std::optional<QString> wanted =
        topic ? std::optional<QString>(fixedtext::trimBlanks(*topic).toString()) : std::nullopt;
    std::vector<qint32> candidates;
    qint32 n = 0;
    if (MaybeError error = eachRecord(list, *count, [&](const VerseRecord &record) {
            ++n;
            if (hasText(record.text.bytes()) && (!wanted || topicMatches(record, *wanted)))
                candidates.push_back(n);
        }))
        return *error;
    if (candidates.empty())
        return std::optional<VerseRecord>();
    const qint32 recordNo = candidates[static_cast<std::size_t>(pickFrom(static_cast<qint32>(candidates.size()), r) - 1)];
    VerseRecord record;
    if (MaybeError error = list.read(recordNo, record))
        return *error;
    return std::optional<VerseRecord>(record);
}

bool hasText(std::span<const uchar, 400> text)
{
    // Nearly every text either holds a printable ASCII character early on or, in a blank
    // entry, blanks and control characters alone; only the rest is decoded.
    bool blanksAndControlsAlone = true;
    for (const uchar byte : text) {
        if (byte > 0x20 && byte < 0x7F)
            return true;
        if (byte > 0x20)
            blanksAndControlsAlone = false;
    }
    if (blanksAndControlsAlone)
        return false;
    const QString shown = terminalText(fixedtext::decode(text.data(), text.size()));
    return std::any_of(shown.cbegin(), shown.cend(), [](QChar c) { return !c.isSpace(); });
}

QString terminalText(const QString &stored)
{
    QString text;
    text.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const char16_t c = stored[i].unicode();
        if (c == u'\r') {
            if (i + 1 < stored.size() && stored[i + 1] == u'\n')
                ++i;
            text += u'\n';
        } else if (c == u'\n' || c == u'\t' || (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0))) {
            text += QChar(c);
        }
    }
    return fixedtext::trimBlanks(text).toString();
}

QString reference(const VerseRecord &record)
{
    QString line = terminalText(record.book.text());
    if (!line.isEmpty())
        line += u' ';
    line += QStringLiteral("%1:%2").arg(record.chapter).arg(record.verse);
    const QString topic = terminalText(record.topic.text());
    if (!topic.isEmpty())
        line += QStringLiteral(" (%1)").arg(topic);
    return line;
}

QString terminalLines(const VerseRecord &record)
{
    const QString text = terminalText(record.text.text());
    QString lines;
    if (!text.isEmpty())
        lines += text + u'\n';
    return lines + QStringLiteral("\u2014 ") + reference(record) + u'\n';
}

} // namespace verseline

#include "verse_line.h"

#include "store/verse_pick.h"

#include <QFile>

#include <vector>

namespace verseline {

namespace {

constexpr qint64 kRecordSize = static_cast<qint64>(VerseRecord::Size);
// A read of this many records at a time keeps the memory small on long lists and the
// number of system calls low.
constexpr qint64 kRunRecords = 2048;

VerseRecord decodeAt(const char *bytes)
{
    return VerseRecord::decode(std::span<const uchar, VerseRecord::Size>(reinterpret_cast<const uchar *>(bytes),
                                                                         VerseRecord::Size));
}

// Opens the list for reading; a missing one yields no file and no error.
Expected<bool> openList(QFile &file)
{
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        return StoreError{QStringLiteral("read"), file.fileName(), file.errorString()};
    return true;
}

MaybeError readFailure(const QFile &file)
{
    return StoreError{QStringLiteral("read"), file.fileName(), file.errorString()};
}

bool topicMatches(const VerseRecord &record, const QString &topic)
{
    return fixedtext::trimBlanks(record.topic.text()).compare(topic, Qt::CaseInsensitive) == 0;
}

} // namespace

MaybeError forEachRecord(const QString &dataPath, const std::function<void(const VerseRecord &)> &each)
{
    QFile file(dataPath);
    const Expected<bool> opened = openList(file);
    if (!opened)
        return opened.error();
    if (!*opened)
        return std::nullopt;
    const qint64 count = file.size() / kRecordSize;
    QByteArray run;
    for (qint64 done = 0; done < count;) {
        const qint64 wanted = std::min(kRunRecords, count - done) * kRecordSize;
        run.resize(wanted);
        if (file.read(run.data(), wanted) != wanted)
            return readFailure(file);
        for (qint64 at = 0; at < wanted; at += kRecordSize)
            each(decodeAt(run.constData() + at));
        done += wanted / kRecordSize;
    }
    return std::nullopt;
}

Expected<std::optional<VerseRecord>> pick(const QString &dataPath, const std::optional<QString> &topic, float r)
{
    QFile file(dataPath);
    const Expected<bool> opened = openList(file);
    if (!opened)
        return opened.error();
    const qint64 count = *opened ? file.size() / kRecordSize : 0;

    // Without a topic only the picked record is read: on a long list, reading every record
    // would cost more than starting the program. With one, the matching records' numbers
    // are kept, not the records.
    qint64 recordNo = 0;
    if (topic) {
        const QString wanted = fixedtext::trimBlanks(*topic).toString();
        std::vector<qint64> matching;
        qint64 n = 0;
        if (MaybeError error = forEachRecord(dataPath, [&](const VerseRecord &record) {
                ++n;
                if (topicMatches(record, wanted))
                    matching.push_back(n);
            }))
            return *error;
        if (matching.empty())
            return std::optional<VerseRecord>();
        const qint32 pickNo = pickFrom(static_cast<qint32>(std::min<std::size_t>(matching.size(), INT32_MAX)), r);
        recordNo = matching[static_cast<std::size_t>(pickNo - 1)];
    } else {
        if (count == 0)
            return std::optional<VerseRecord>();
        recordNo = pickFrom(static_cast<qint32>(std::min<qint64>(count, INT32_MAX)), r);
    }
    QByteArray bytes(kRecordSize, Qt::Uninitialized);
    if (!file.seek((recordNo - 1) * kRecordSize) || file.read(bytes.data(), kRecordSize) != kRecordSize)
        return *readFailure(file);
    return std::optional<VerseRecord>(decodeAt(bytes.constData()));
}

QString shownText(const QString &stored)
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
    QString line = shownText(record.book.text());
    if (!line.isEmpty())
        line += u' ';
    line += QStringLiteral("%1:%2").arg(record.chapter).arg(record.verse);
    const QString topic = shownText(record.topic.text());
    if (!topic.isEmpty())
        line += QStringLiteral(" (%1)").arg(topic);
    return line;
}

QString terminalLines(const VerseRecord &record)
{
    const QString text = shownText(record.text.text());
    QString lines;
    if (!text.isEmpty())
        lines += text + u'\n';
    return lines + QStringLiteral("\u2014 ") + reference(record) + u'\n';
}

} // namespace verseline

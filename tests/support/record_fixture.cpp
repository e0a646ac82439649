/*
 * Converts between lists of records and the bytes of a data file, in which records of
 * VerseRecord::Size bytes follow each other with nothing between. The bytes from encodeRecords()
 * can go straight to writeFileBytes(), and readRecords() turns such a file back into records.
 * Writing throws on failure, while a file that cannot be opened for reading gives an empty result.
 */
#include "record_fixture.h"

#include <QFile>

#include <stdexcept>

VerseRecord makeRecord(const QString &book, int chapter, int verse, const QString &text,
                       const QString &topic, int hiddenNo)
{
    VerseRecord r;
    // The cast keeps the low 16 bits: 70000 would become 4464. Chapter and verse are cut the same
    // way.
    r.hiddenNo = static_cast<qint16>(hiddenNo);
    r.book.assign(book);
    r.chapter = static_cast<qint16>(chapter);
    r.verse = static_cast<qint16>(verse);
    r.text.assign(text);
    r.topic.assign(topic);
    return r;
}

QByteArray encodeRecords(const QList<VerseRecord> &records)
{
    QByteArray bytes(static_cast<qsizetype>(records.size() * VerseRecord::Size), '\0');
    auto *out = reinterpret_cast<uchar *>(bytes.data());
    for (const VerseRecord &r : records) {
        r.encode(std::span<uchar, VerseRecord::Size>(out, VerseRecord::Size));
        out += VerseRecord::Size;
    }
    return bytes;
}

void writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure too, so no test goes on with half a data file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file " + path.toStdString());
}

QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QList<VerseRecord> readRecords(const QString &path)
{
    const QByteArray bytes = readFileBytes(path);
    QList<VerseRecord> records;
    const auto *in = reinterpret_cast<const uchar *>(bytes.constData());
    // Stops before a record that is cut off: a file of two and a half records yields two.
    for (qsizetype at = 0; at + static_cast<qsizetype>(VerseRecord::Size) <= bytes.size();
         at += static_cast<qsizetype>(VerseRecord::Size))
        records.append(VerseRecord::decode(std::span<const uchar, VerseRecord::Size>(in + at, VerseRecord::Size)));
    return records;
}

QList<VerseRecord> fiveShortRecords()
{
    return {makeRecord("John", 3, 16, "For God so loved the world.", "Love"),
            makeRecord("Genesis", 1, 1, "In the beginning.", "Creation"),
            makeRecord("Psalms", 23, 1, "The LORD is my shepherd.", "Comfort"),
            makeRecord("Romans", 8, 28, "All things work together.", "Hope"),
            makeRecord("Hebrews", 11, 1, "Now faith is.", "Faith")};
}

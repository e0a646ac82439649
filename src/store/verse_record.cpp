/*
 * Converts records between their 471 stored bytes and fields, and field bytes to and from text.
 * Numbers go through explicit little-endian conversion and text bytes are copied untouched, so
 * decoding and encoding a record gives the same bytes back. Characters are translated only when a
 * field's text is read or assigned.
 */
#include "verse_record.h"

#include "cp1252.h"

#include <QList>
#include <QtEndian>

#include <cstring>

namespace fixedtext {

QString decode(const uchar *bytes, std::size_t count)
{
    QString out(static_cast<qsizetype>(count), Qt::Uninitialized);
    QChar *dst = out.data();
    for (std::size_t i = 0; i < count; ++i)
        dst[i] = QChar(cp1252::decode(bytes[i]));
    return out;
}

void encodeFixed(const QString &value, uchar *bytes, std::size_t count)
{
    std::size_t used = 0;
    // Iterate by code point so a character outside the Basic Multilingual Plane is one
    // character (one '?'), not two halves of a surrogate pair.
    const auto codePoints = value.toUcs4();
    for (char32_t cp : codePoints) {
        // Checked before storing, so a longer text is cut at the width; "Job" in the 15-byte book
        // field leaves 12 bytes for the blanks below.
        if (used == count)
            break;
        bytes[used++] = cp1252::encode(cp);
    }
    std::memset(bytes + used, ' ', count - used);
}

QStringView trimBlanks(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // The bound on `last` matters for a text of blanks only: both ends meet and the result is
    // empty.
    while (first < last && text.at(first) == u' ')
        ++first;
    while (last > first && text.at(last - 1) == u' ')
        --last;
    return text.mid(first, last - first);
}

QString oneLine(const QString &text)
{
    if (!text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Skips the CR of a pair's second half, so "a\r\nb" becomes "a b" with one blank, while
        // "a\n\nb" gets two.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        out.append(c == u'\r' || c == u'\n' ? QChar(u' ') : c);
    }
    return out;
}

QString shownText(const QString &stored)
{
    const qsizetype nul = stored.indexOf(QChar(0));
    return nul < 0 ? stored : stored.left(nul);
}

} // namespace fixedtext

namespace {
// Byte offsets in the stored record, each the previous one plus its field's width: 2 + 15 = 17, 17
// + 2 = 19, 19 + 2 = 21, 21 + 400 = 421. They are spelled out because the struct in memory may
// hold padding.
constexpr std::size_t kHiddenNo = 0;
constexpr std::size_t kBook = 2;
constexpr std::size_t kChapter = 17;
constexpr std::size_t kVerse = 19;
constexpr std::size_t kText = 21;
constexpr std::size_t kTopic = 421;
static_assert(kTopic + 50 == VerseRecord::Size);
} // namespace

void VerseRecord::encode(std::span<uchar, Size> out) const
{
    qToLittleEndian<qint16>(hiddenNo, out.data() + kHiddenNo);
    std::memcpy(out.data() + kBook, book.bytes().data(), book.Width);
    qToLittleEndian<qint16>(chapter, out.data() + kChapter);
    qToLittleEndian<qint16>(verse, out.data() + kVerse);
    std::memcpy(out.data() + kText, text.bytes().data(), text.Width);
    std::memcpy(out.data() + kTopic, topic.bytes().data(), topic.Width);
}

VerseRecord VerseRecord::decode(std::span<const uchar, Size> in)
{
    VerseRecord r;
    decode(in, r);
    return r;
}

void VerseRecord::decode(std::span<const uchar, Size> in, VerseRecord &into)
{
    // Each field is overwritten, so a reused record keeps nothing of its earlier content.
    into.hiddenNo = qFromLittleEndian<qint16>(in.data() + kHiddenNo);
    std::memcpy(into.book.bytes().data(), in.data() + kBook, into.book.Width);
    into.chapter = qFromLittleEndian<qint16>(in.data() + kChapter);
    into.verse = qFromLittleEndian<qint16>(in.data() + kVerse);
    std::memcpy(into.text.bytes().data(), in.data() + kText, into.text.Width);
    std::memcpy(into.topic.bytes().data(), in.data() + kTopic, into.topic.Width);
}

#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <span>

// A text field of fixed width: exactly N stored bytes, one Windows-1252 character each.
// Storing a text cuts it to N characters or fills it with blanks; reading gives all N
// characters back, trailing blanks and any NUL bytes included.
template <std::size_t N>
class FixedText {
public:
    static constexpr std::size_t Width = N;

    FixedText() { m_bytes.fill(0); }

    // The full-width text, every byte decoded.
    QString text() const;
    // The text with leading and trailing blanks removed, as the editor shows it.
    QString trimmed() const;
    // Cuts to the width or fills with blanks; characters without a byte become '?'.
    void assign(const QString &value);

    const std::array<uchar, N> &bytes() const { return m_bytes; }
    std::array<uchar, N> &bytes() { return m_bytes; }

    friend bool operator==(const FixedText &, const FixedText &) = default;

private:
    std::array<uchar, N> m_bytes;
};

// One entry of the list: six fields, 471 bytes on disk, in this order and with no gaps.
struct VerseRecord {
    static constexpr std::size_t Size = 471;

    qint16 hiddenNo = 0;
    FixedText<15> book;
    qint16 chapter = 0;
    qint16 verse = 0;
    FixedText<400> text;
    FixedText<50> topic;

    // The record as stored: little-endian numbers, text bytes as they are.
    void encode(std::span<uchar, Size> out) const;
    // Fills every field from 471 stored bytes.
    static VerseRecord decode(std::span<const uchar, Size> in);
    // The same into an existing record, sparing a copy on paths that read many records.
    static void decode(std::span<const uchar, Size> in, VerseRecord &into);

    friend bool operator==(const VerseRecord &, const VerseRecord &) = default;
};

// The text rules of the fixed-width fields: stored bytes to text and back, and the blanks,
// line breaks and NUL bytes a field's text drops.
namespace fixedtext {
QString decode(const uchar *bytes, std::size_t count);
// Writes `value` into `count` bytes: cut, or filled with blanks.
void encodeFixed(const QString &value, uchar *bytes, std::size_t count);
// The text without its leading and trailing blanks. Only blanks count, not tabs or NUL
// bytes: the editor trims what the user typed and what the fields were filled with.
QStringView trimBlanks(QStringView text);
// The text of a one-line field with each line break in it (CR LF, a lone CR or a lone LF,
// as a paste brings them) turned into one blank, so a record never holds a line break
// its one-line field put there.
QString oneLine(const QString &text);
// A stored text shows up to its first NUL character, so the empty record shows as nothing.
QString shownText(const QString &stored);
} // namespace fixedtext

template <std::size_t N>
QString FixedText<N>::text() const
{
    return fixedtext::decode(m_bytes.data(), N);
}

template <std::size_t N>
QString FixedText<N>::trimmed() const
{
    return fixedtext::trimBlanks(text()).toString();
}

template <std::size_t N>
void FixedText<N>::assign(const QString &value)
{
    fixedtext::encodeFixed(value, m_bytes.data(), N);
}

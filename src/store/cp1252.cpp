#include "cp1252.h"

#include <array>

namespace cp1252 {
namespace {

// Bytes 0x80 to 0x9F; everything else is the code point of the same value.
constexpr std::array<char16_t, 32> kUpperControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

char16_t decode(uchar byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kUpperControls[byte - 0x80];
    return byte;
}

std::optional<uchar> byteFor(char32_t codePoint)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<uchar>(codePoint);
    for (std::size_t i = 0; i < kUpperControls.size(); ++i) {
        if (kUpperControls[i] == codePoint)
            return static_cast<uchar>(0x80 + i);
    }
    return std::nullopt;
}

uchar encode(char32_t codePoint)
{
    return byteFor(codePoint).value_or(static_cast<uchar>('?'));
}

std::optional<Unencodable> firstUnencodable(QStringView text)
{
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        // Every character with a byte lies in the Basic Multilingual Plane, so only a
        // pair needs joining to name the character in a message.
        char32_t codePoint = c.unicode();
        if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
            codePoint = QChar::surrogateToUcs4(c, text.at(at + 1));
        if (!byteFor(codePoint))
            return Unencodable{at, codePoint};
    }
    return std::nullopt;
}

} // namespace cp1252

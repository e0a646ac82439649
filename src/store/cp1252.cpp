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

uchar encode(char32_t codePoint)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<uchar>(codePoint);
    for (std::size_t i = 0; i < kUpperControls.size(); ++i) {
        if (kUpperControls[i] == codePoint)
            return static_cast<uchar>(0x80 + i);
    }
    return '?';
}

} // namespace cp1252

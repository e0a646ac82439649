#pragma once

#include <QString>
#include <QtGlobal>

// The data file stores one byte per character in Windows-1252, the character set of the
// platform the list format was born on. Lists written there must read and sort the same
// here, so the byte <-> character mapping lives in one place.
namespace cp1252 {

// The Unicode code point a stored byte stands for. The five bytes Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value, as the
// original platform's own conversion does, so every byte survives a round trip.
char16_t decode(uchar byte);

// The byte for a character, or '?' when Windows-1252 has no byte for it.
uchar encode(char32_t codePoint);

} // namespace cp1252

#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

// The data file stores one byte per character in Windows-1252, the character set of the
// platform the list format was born on. Lists written there must read and sort the same
// here, so the byte <-> character mapping lives in one place.
namespace cp1252 {

// The Unicode code point a stored byte stands for. The five bytes Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value, as the
// original platform's own conversion does, so every byte survives a round trip.
char16_t decode(uchar byte);

// The byte for a character, or nothing when Windows-1252 has none for it.
std::optional<uchar> byteFor(char32_t codePoint);

// The byte for a character, or '?' when Windows-1252 has no byte for it.
uchar encode(char32_t codePoint);

// A character of a text that no stored byte stands for: where it starts in the text (in
// UTF-16 units, as QString counts) and its code point.
struct Unencodable {
    qsizetype position = 0;
    char32_t codePoint = 0;
    // Two for a character outside the Basic Multilingual Plane, one otherwise.
    qsizetype length() const { return codePoint > 0xFFFF ? 2 : 1; }
};

// The first character of `text` that a stored text field cannot hold, or nothing when
// every character has its byte. A surrogate pair counts as the one character it encodes;
// a lone surrogate is a character of its own with no byte.
std::optional<Unencodable> firstUnencodable(QStringView text);

} // namespace cp1252

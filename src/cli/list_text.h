#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <cstddef>
#include <optional>
#include <variant>

// The stored texts of the list as the command line writes and reads them. Every one of
// the 256 byte values is a character of Windows-1252 as the store decodes it (the five
// bytes the code page leaves undefined become the C1 controls of the same value), with
// one exception: a NUL byte, which text tools and spreadsheets drop or cut a text at, is
// written as U+2400 SYMBOL FOR NULL. Windows-1252 has no byte for U+2400, so the sign can
// only stand for a NUL, and every stored byte comes back as it was.
namespace listtext {

inline constexpr char16_t kNulSign = u'\u2400';

// A fixed field's bytes as text: the trailing blanks that fill the field dropped, leading
// blanks and everything else kept, NUL as its sign.
QString fromField(const uchar *bytes, std::size_t count);

// A text read back as the store's characters, one per stored byte: the NUL sign becomes
// the NUL it stands for. A U+0000 of its own is no character of such a text, since NUL
// bytes are written as the sign. Gives the first character the list cannot hold instead,
// when there is one; the store's cp1252::firstUnencodable() decides which those are.
std::variant<QString, char32_t> toStored(QStringView text);

// A character as a message shows it: itself, or U+ and its code when it would not show.
QString describe(char32_t codePoint);

} // namespace listtext

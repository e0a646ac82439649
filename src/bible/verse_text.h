#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Stands in a rendered verse where a note was cut out. Notes sit between words without a
// blank of their own, so the mark becomes a blank where a word or a punctuation mark ends
// before it and a letter follows, and nothing elsewhere.
inline constexpr char16_t kNoteMark = u'\uE000';

// A rendered verse as a reader would copy it into the list: no paragraph marks, no markup
// or Strong's numbers left over, each run of white space one blank, no blanks at the ends.
// Typographic marks that Windows-1252 holds stay; any other character becomes its plain
// form when it has one ("ﬁ" -> "fi", "ā" -> "a", "‐" -> "-"). A text with a character that
// has none, or with nothing left, gives nothing: the user types it instead.
std::optional<QString> readerText(QStringView rendered);

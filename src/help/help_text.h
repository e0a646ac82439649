#pragma once

#include <QString>
#include <QStringList>

// The twelve pieces of the help window's usage text, in order, each without a line break.
QStringList helpPieces();

// The artwork credit, the one piece that follows the one before it (the author credit)
// on the next line instead of after a blank line.
inline constexpr qsizetype kArtworkCreditPiece = 9;

// The usage text: the pieces joined by CR LF line breaks, a blank line between two pieces
// except before the artwork credit, no break at the end.
QString helpText();

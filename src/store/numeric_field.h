#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The number an edit field's text stands for, as the chapter, verse and hidden fields
// store it: a signed 16-bit whole number.
//
// Empty or all-blank text is 0: the chapter field's design text is one blank and the
// hidden field of a brand-new list is empty, and both must give a record. Otherwise the
// text is an optional sign and decimal digits with an optional fraction, blanks around it
// allowed; a fraction rounds to the nearest whole number, a half to the even one. Anything
// else ("12a", "1e3", "&H10", "1,000") and any result outside -32768 to 32767 gives
// nothing, so the caller can refuse to store it.
std::optional<qint16> fieldNumber(const QString &text);

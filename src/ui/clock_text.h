#pragma once

#include <QDate>
#include <QString>
#include <QTime>

// "h:nn AM/PM": the hour 1 to 12 without a leading zero, two-digit minutes, AM or PM.
QString timeText(const QTime &time);
// "   mmmm  d,  yyyy": three blanks, the English month name, two blanks, the day without a
// leading zero, a comma, two blanks and the four-digit year. The month names are fixed,
// not the user's locale, so the banner reads the same everywhere.
QString dateText(const QDate &date);

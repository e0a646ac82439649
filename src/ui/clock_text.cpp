/*
 * Builds both texts by filling numbered placeholders, with English words and zero padding written
 * in here instead of taken from a locale.
 */
#include "clock_text.h"

#include <array>

QString timeText(const QTime &time)
{
    // The remainder is 0 at midnight and at noon, and both read 12; hour 13 gives 1.
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString dateText(const QDate &date)
{
    static constexpr std::array<const char *, 12> kMonths = {
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    return QStringLiteral("   %1  %2,  %3")
        .arg(QLatin1String(kMonths[static_cast<std::size_t>(date.month() - 1)]))
        .arg(date.day())
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

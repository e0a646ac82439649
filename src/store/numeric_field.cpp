#include "numeric_field.h"

#include "store/verse_record.h"

#include <limits>

namespace {

bool isDigit(QChar c)
{
    // Only ASCII digits: QChar::isDigit() would also take digits of other scripts.
    return c >= u'0' && c <= u'9';
}

} // namespace

std::optional<qint16> fieldNumber(const QString &field)
{
    const QStringView text = fixedtext::trimBlanks(field);
    const qsizetype last = text.size();
    if (last == 0)
        return qint16(0);

    qsizetype at = 0;
    bool negative = false;
    if (text.at(at) == u'-' || text.at(at) == u'+') {
        negative = text.at(at) == u'-';
        ++at;
    }

    // The whole part is gathered with an early stop, so a long run of digits cannot
    // overflow: anything past six significant digits is out of range anyway.
    qint64 whole = 0;
    qsizetype wholeDigits = 0;
    while (at < last && isDigit(text.at(at))) {
        if (whole < 1'000'000)
            whole = whole * 10 + (text.at(at).unicode() - u'0');
        ++wholeDigits;
        ++at;
    }

    qsizetype fractionDigits = 0;
    int firstFraction = 0;
    bool laterNonZero = false;
    if (at < last && text.at(at) == u'.') {
        ++at;
        while (at < last && isDigit(text.at(at))) {
            const int digit = text.at(at).unicode() - u'0';
            if (fractionDigits == 0)
                firstFraction = digit;
            else if (digit != 0)
                laterNonZero = true;
            ++fractionDigits;
            ++at;
        }
    }
    if (at != last || wholeDigits + fractionDigits == 0)
        return std::nullopt;

    // Decided on the digits themselves rather than through a double, so 2.5 and
    // 2.50000000000000001 round the way their decimal text says.
    const bool roundUp = firstFraction > 5 || (firstFraction == 5 && (laterNonZero || whole % 2 == 1));
    if (roundUp)
        ++whole;
    const qint64 value = negative ? -whole : whole;
    if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return static_cast<qint16>(value);
}

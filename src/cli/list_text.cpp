/*
 * Converts between a field's stored bytes and the text the command line shows, with the NUL sign
 * swapped in on the way out and back on the way in.
 */
#include "list_text.h"

#include "store/cp1252.h"
#include "store/verse_record.h"

namespace listtext {

QString fromField(const uchar *bytes, std::size_t count)
{
    while (count > 0 && bytes[count - 1] == ' ')
        --count;
    QString text = fixedtext::decode(bytes, count);
    text.replace(QChar(0), QChar(kNulSign));
    return text;
}

std::variant<QString, char32_t> toStored(QStringView text)
{
    // Searched before the signs become NULs, as the two could not be told apart afterwards. Each
    // replacement is one unit for one, so positions in both strings agree and the earlier offender
    // is reported.
    const qsizetype ownNul = text.indexOf(QChar(0));
    QString stored = text.toString();
    stored.replace(QChar(kNulSign), QChar(0));
    const std::optional<cp1252::Unencodable> unencodable = cp1252::firstUnencodable(stored);
    if (unencodable && (ownNul < 0 || unencodable->position < ownNul))
        return unencodable->codePoint;
    if (ownNul >= 0)
        return char32_t(0);
    return stored;
}

QString describe(char32_t codePoint)
{
    const QString code = QStringLiteral("U+%1").arg(static_cast<uint>(codePoint), 4, 16, QLatin1Char('0')).toUpper();
    if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0) || codePoint == 0xFFFD)
        return code;
    return QStringLiteral("\u201C%1\u201D (%2)").arg(QString::fromUcs4(&codePoint, 1), code);
}

} // namespace listtext

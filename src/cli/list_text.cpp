#include "list_text.h"

#include "store/cp1252.h"


namespace listtext {

QString fromField(const uchar *bytes, std::size_t count)
{
    while (count > 0 && bytes[count - 1] == ' ')
        --count;
    QString text(static_cast<qsizetype>(count), Qt::Uninitialized);
    for (std::size_t i = 0; i < count; ++i)
        text[static_cast<qsizetype>(i)] = bytes[i] == 0 ? QChar(kNulSign) : QChar(cp1252::decode(bytes[i]));
    return text;
}

namespace {

// Walks the text by code point: a pair of surrogates is one character, and a surrogate
// without its partner stands for itself (the list cannot hold it either way).
template <class Visit>
bool eachCodePoint(QStringView text, Visit visit)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t codePoint = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (!visit(codePoint))
            return false;
    }
    return true;
}

std::optional<uchar> byteFor(char32_t codePoint)
{
    if (codePoint == kNulSign)
        return uchar(0);
    // U+0000 itself is no stored text: NUL bytes are written as the sign.
    if (codePoint == 0)
        return std::nullopt;
    const uchar byte = cp1252::encode(codePoint);
    if (byte == '?' && codePoint != U'?')
        return std::nullopt;
    return byte;
}

} // namespace

std::optional<char32_t> firstUnheld(QStringView text)
{
    std::optional<char32_t> unheld;
    eachCodePoint(text, [&](char32_t codePoint) {
        if (byteFor(codePoint))
            return true;
        unheld = codePoint;
        return false;
    });
    return unheld;
}

qsizetype storedLength(QStringView text)
{
    qsizetype length = 0;
    eachCodePoint(text, [&](char32_t) {
        ++length;
        return true;
    });
    return length;
}

void toField(QStringView text, uchar *bytes, std::size_t count)
{
    std::size_t at = 0;
    eachCodePoint(text, [&](char32_t codePoint) {
        if (at == count)
            return false;
        bytes[at++] = byteFor(codePoint).value_or('?');
        return true;
    });
    for (; at < count; ++at)
        bytes[at] = ' ';
}

QString describe(char32_t codePoint)
{
    const QString code = QStringLiteral("U+%1").arg(static_cast<uint>(codePoint), 4, 16, QLatin1Char('0')).toUpper();
    if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0) || codePoint == 0xFFFD)
        return code;
    return QStringLiteral("\u201C%1\u201D (%2)").arg(QString::fromUcs4(&codePoint, 1), code);
}

} // namespace listtext

#include "verse_text.h"

#include "store/cp1252.h"

#include <QChar>
#include <QRegularExpression>

namespace {

bool storable(char32_t c)
{
    return cp1252::byteFor(c).has_value();
}

// Marks Windows-1252 lacks whose plain form the Unicode decomposition does not give.
char32_t plainMark(char32_t c)
{
    switch (c) {
    case U'\u2010': // hyphen
    case U'\u2011': // non-breaking hyphen
    case U'\u2212': // minus sign
        return U'-';
    case U'\u2012': // figure dash
        return U'\u2013';
    case U'\u2015': // horizontal bar
        return U'\u2014';
    case U'\u02BC': // modifier letter apostrophe
    case U'\u201B': // reversed single quotation mark
        return U'\u2019';
    case U'\u201F': // reversed double quotation mark
        return U'\u201D';
    case U'\u2032': // prime
        return U'\'';
    case U'\u2033': // double prime
        return U'"';
    default:
        return 0;
    }
}

// The character itself when the list can store it, else its plain form; empty when it
// has none.
QString storableForm(char32_t c)
{
    if (storable(c))
        return QString::fromUcs4(&c, 1);
    if (const char32_t mark = plainMark(c))
        return QString::fromUcs4(&mark, 1);
    QString plain;
    const QList<uint> decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD).toUcs4();
    for (const uint part : decomposed) {
        const auto category = QChar::category(part);
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            continue;
        if (!storable(part))
            return QString();
        plain += QString::fromUcs4(reinterpret_cast<const char32_t *>(&part), 1);
    }
    return plain;
}

// A note's mark after this character and before a letter breaks a word: anything but a
// blank, an opening bracket or an opening quotation mark ends one.
bool endsAWord(QChar c)
{
    const auto category = c.category();
    return !c.isSpace() && category != QChar::Punctuation_Open && category != QChar::Punctuation_InitialQuote;
}

} // namespace

std::optional<QString> readerText(QStringView rendered)
{
    // The library renders the second and later Strong's numbers of a word as " <G5547>"
    // even with the numbers turned off; they go with the blank before them.
    static const QRegularExpression strongs(QStringLiteral("\\s*<[GH]\\d+[a-z]?>"));
    static const QRegularExpression markup(QStringLiteral("<[^<>]*>"));
    QString text = rendered.toString();
    text.remove(strongs);
    text.remove(markup);

    QString plain;
    plain.reserve(text.size());
    const QList<uint> characters = text.toUcs4();
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const char32_t c = characters[i];
        if (c == kNoteMark) {
            qsizetype next = i + 1;
            while (next < characters.size() && characters[next] == kNoteMark)
                ++next;
            if (!plain.isEmpty() && endsAWord(plain.back()) && next < characters.size()
                && QChar::isLetterOrNumber(characters[next]))
                plain += u' ';
            i = next - 1;
            continue;
        }
        // The paragraph mark opens a paragraph in print; in a list entry it means nothing.
        if (c == U'\u00B6')
            continue;
        if (QChar::isSpace(c)) {
            plain += u' ';
            continue;
        }
        const auto category = QChar::category(c);
        if (category == QChar::Other_Format || category == QChar::Other_Control)
            continue;
        const QString form = storableForm(c);
        if (form.isEmpty())
            return std::nullopt;
        plain += form;
    }
    plain = plain.simplified();
    if (plain.isEmpty())
        return std::nullopt;
    return plain;
}

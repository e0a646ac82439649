#include "csv_list.h"

#include "list_text.h"
#include "store/numeric_field.h"

#include <QStringDecoder>

#include <array>
#include <optional>
#include <variant>

namespace csvlist {

namespace {

enum Column { Book, Chapter, Verse, Text, Topic, Hidden, ColumnCount };
constexpr std::array<const char *, ColumnCount> kColumnNames = {"book", "chapter", "verse", "text", "topic", "hidden"};

void appendField(QByteArray &out, const QString &text)
{
    const bool quoted = text.startsWith(u' ') || text.contains(u'"') || text.contains(u',')
        || text.contains(u'\n') || text.contains(u'\r');
    if (!quoted) {
        out += text.toUtf8();
        return;
    }
    out += '"';
    out += QString(text).replace(u'"', QStringLiteral("\"\"")).toUtf8();
    out += '"';
}

template <std::size_t N>
QString fieldText(const FixedText<N> &field)
{
    return listtext::fromField(field.bytes().data(), N);
}

// One row of the file as its fields' raw bytes, and the line it starts on.
struct Row {
    int line = 0;
    std::vector<QByteArray> fields;
    // Why the row cannot be read as fields, when it cannot.
    QString broken;
};

// Splits the file into rows of fields. A field is quoted or plain; a line break inside
// quotes belongs to the field, and CR LF, LF or CR alone end a row. Lines that are wholly
// empty hold no row. The quotes, commas and line breaks are ASCII, which never occurs
// inside a UTF-8 sequence, so the bytes can be split before they are decoded.
bool splitRows(QByteArrayView bytes, std::vector<Row> &rows, QStringList &problems)
{
    qsizetype at = 0;
    int line = 1;
    const qsizetype end = bytes.size();
    auto atLineEnd = [&](qsizetype i) { return i < end && (bytes[i] == '\n' || bytes[i] == '\r'); };
    auto skipLineEnd = [&] {
        if (bytes[at] == '\r' && at + 1 < end && bytes[at + 1] == '\n')
            ++at;
        ++at;
        ++line;
    };
    while (at < end) {
        if (atLineEnd(at)) {
            skipLineEnd();
            continue;
        }
        Row row;
        row.line = line;
        for (;;) {
            QByteArray field;
            if (at < end && bytes[at] == '"') {
                ++at;
                bool closed = false;
                while (at < end) {
                    const char c = bytes[at];
                    if (c == '"') {
                        if (at + 1 < end && bytes[at + 1] == '"') {
                            field += '"';
                            at += 2;
                            continue;
                        }
                        ++at;
                        closed = true;
                        break;
                    }
                    if (c == '\n' || (c == '\r' && !(at + 1 < end && bytes[at + 1] == '\n')))
                        ++line;
                    field += c;
                    ++at;
                }
                if (!closed) {
                    problems << QStringLiteral("line %1: a quoted field starts here and never ends").arg(row.line);
                    return false;
                }
                if (at < end && bytes[at] != ',' && !atLineEnd(at) && row.broken.isEmpty())
                    row.broken = QStringLiteral("text follows the closing quote of a field");
            } else {
                while (at < end && bytes[at] != ',' && !atLineEnd(at)) {
                    if (bytes[at] == '"' && row.broken.isEmpty())
                        row.broken = QStringLiteral("a quote inside a field that is not quoted");
                    field += bytes[at++];
                }
            }
            row.fields.push_back(field);
            if (at < end && bytes[at] == ',') {
                ++at;
                continue;
            }
            break;
        }
        if (at < end)
            skipLineEnd();
        // The rest of a broken row is still read to its end, so the rows after it keep
        // their line numbers.
        rows.push_back(std::move(row));
    }
    return true;
}

std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QByteArray header()
{
    return QByteArrayLiteral("book,chapter,verse,text,topic,hidden\r\n");
}

void appendRow(QByteArray &out, const VerseRecord &record)
{
    appendField(out, fieldText(record.book));
    out += ',';
    out += QByteArray::number(record.chapter);
    out += ',';
    out += QByteArray::number(record.verse);
    out += ',';
    appendField(out, fieldText(record.text));
    out += ',';
    appendField(out, fieldText(record.topic));
    out += ',';
    out += QByteArray::number(record.hiddenNo);
    out += "\r\n";
}

Parsed parse(QByteArrayView bytes)
{
    Parsed result;
    // Spreadsheets often begin a UTF-8 file with a byte order mark.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    std::vector<Row> rows;
    if (!splitRows(bytes, rows, result.problems))
        return result;
    if (rows.empty()) {
        result.problems << QStringLiteral("line 1: there is no header row naming the columns");
        return result;
    }

    // Where each column is in the rows, -1 when the header does not name it.
    std::array<qsizetype, ColumnCount> place;
    place.fill(-1);
    const Row &head = rows.front();
    if (!head.broken.isEmpty()) {
        result.problems << QStringLiteral("line %1: %2").arg(head.line).arg(head.broken);
        return result;
    }
    for (qsizetype i = 0; i < static_cast<qsizetype>(head.fields.size()); ++i) {
        const QString name = QString::fromUtf8(head.fields[static_cast<std::size_t>(i)]).trimmed().toLower();
        const auto known = std::find(kColumnNames.begin(), kColumnNames.end(), name);
        if (known == kColumnNames.end()) {
            result.problems << QStringLiteral("line %1: the header names a column \u201C%2\u201D; the columns are "
                                              "book, chapter, verse, text, topic and hidden")
                                   .arg(head.line)
                                   .arg(name);
            continue;
        }
        qsizetype &column = place[static_cast<std::size_t>(known - kColumnNames.begin())];
        if (column >= 0)
            result.problems << QStringLiteral("line %1: the header names the column %2 twice").arg(head.line).arg(name);
        column = i;
    }
    for (int c = 0; c < ColumnCount; ++c) {
        if (place[static_cast<std::size_t>(c)] < 0 && c != Hidden)
            result.problems << QStringLiteral("line %1: the header has no column %2")
                                   .arg(head.line)
                                   .arg(QLatin1String(kColumnNames[static_cast<std::size_t>(c)]));
    }
    if (!result.problems.isEmpty())
        return result;

    const std::size_t width = head.fields.size();
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const Row &row = rows[r];
        if (!row.broken.isEmpty()) {
            result.problems << QStringLiteral("line %1: %2").arg(row.line).arg(row.broken);
            continue;
        }
        if (row.fields.size() != width) {
            result.problems << QStringLiteral("line %1: %2 fields where the header has %3")
                                   .arg(row.line)
                                   .arg(row.fields.size())
                                   .arg(width);
            continue;
        }
        VerseRecord record;
        QStringList wrong;
        auto textOf = [&](int column) -> std::optional<QString> {
            const qsizetype at = place[static_cast<std::size_t>(column)];
            if (at < 0)
                return QString();
            return decodeUtf8(row.fields[static_cast<std::size_t>(at)]);
        };
        auto number = [&](int column, qint16 &into) {
            const std::optional<QString> text = textOf(column);
            if (!text) {
                wrong << QStringLiteral("the %1 is not UTF-8 text").arg(QLatin1String(kColumnNames[static_cast<std::size_t>(column)]));
                return;
            }
            const std::optional<qint16> value = fieldNumber(*text);
            if (!value) {
                wrong << QStringLiteral("the %1 \u201C%2\u201D is not a whole number from -32768 to 32767")
                             .arg(QLatin1String(kColumnNames[static_cast<std::size_t>(column)]), *text);
                return;
            }
            into = *value;
        };
        auto text = [&](int column, uchar *bytes, std::size_t fieldWidth) {
            const char *name = kColumnNames[static_cast<std::size_t>(column)];
            const std::optional<QString> value = textOf(column);
            if (!value) {
                wrong << QStringLiteral("the %1 is not UTF-8 text").arg(QLatin1String(name));
                return;
            }
            const std::variant<QString, char32_t> stored = listtext::toStored(*value);
            if (const char32_t *unheld = std::get_if<char32_t>(&stored)) {
                wrong << QStringLiteral("the %1 holds %2, which the list cannot store")
                             .arg(QLatin1String(name), listtext::describe(*unheld));
                return;
            }
            // Each stored character is one byte of the field.
            const QString &storedText = std::get<QString>(stored);
            const qsizetype length = storedText.size();
            if (length > static_cast<qsizetype>(fieldWidth))
                result.cuts << QStringLiteral("line %1: the %2 has %3 characters and is cut to %4")
                                   .arg(row.line)
                                   .arg(QLatin1String(name))
                                   .arg(length)
                                   .arg(fieldWidth);
            listtext::toField(storedText, bytes, fieldWidth);
        };
        text(Book, record.book.bytes().data(), record.book.Width);
        number(Chapter, record.chapter);
        number(Verse, record.verse);
        text(Text, record.text.bytes().data(), record.text.Width);
        text(Topic, record.topic.bytes().data(), record.topic.Width);
        number(Hidden, record.hiddenNo);
        if (!wrong.isEmpty()) {
            result.problems << QStringLiteral("line %1: %2").arg(row.line).arg(wrong.join(QStringLiteral("; ")));
            continue;
        }
        result.records.push_back(record);
    }
    if (!result.problems.isEmpty())
        result.records.clear();
    return result;
}

} // namespace csvlist

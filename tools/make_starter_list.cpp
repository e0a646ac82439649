// Turns the readable starter list (tab-separated, UTF-8) into a data file of 471-byte
// records, through the same record codec the program reads with, so the installed list
// can never drift from the format.
//
// Usage: make_starter_list SOURCE.tsv OUTPUT
//
// Every line is checked before anything is written: a text too long for its field would
// be cut without a word, and a character without a Windows-1252 byte would be stored as
// "?", so both stop the build with the line that needs fixing.

#include "store/cp1252.h"
#include "store/verse_record.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdio>
#include <limits>
#include <optional>

namespace {

void complain(const QString &where, const QString &what)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(where), qPrintable(what));
}

// The first character of a text that Windows-1252 cannot store, if any.
std::optional<char32_t> unstorable(const QString &text)
{
    for (char32_t cp : text.toUcs4()) {
        if (cp != U'?' && cp1252::encode(cp) == '?')
            return cp;
    }
    return std::nullopt;
}

std::optional<qint16> number(const QString &field)
{
    bool ok = false;
    const int value = field.trimmed().toInt(&ok);
    if (!ok || value < 1 || value > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return static_cast<qint16>(value);
}

// Reads one line into a record, or says what is wrong with it.
std::optional<QString> parseLine(const QString &line, VerseRecord &record)
{
    const QStringList fields = line.split(u'\t');
    if (fields.size() != 5)
        return QStringLiteral("expected 5 tab-separated fields (book, chapter, verse, topic, text), found %1")
            .arg(fields.size());
    const QString &book = fields.at(0);
    const QString &topic = fields.at(3);
    const QString &text = fields.at(4);

    struct Field {
        const char *name;
        const QString &value;
        std::size_t width;
    };
    for (const Field &field : {Field{"book", book, decltype(record.book)::Width},
                               Field{"topic", topic, decltype(record.topic)::Width},
                               Field{"text", text, decltype(record.text)::Width}}) {
        if (field.value.trimmed().isEmpty())
            return QStringLiteral("the %1 is empty").arg(QLatin1String(field.name));
        if (static_cast<std::size_t>(field.value.toUcs4().size()) > field.width)
            return QStringLiteral("the %1 has %2 characters, more than the %3 its field holds")
                .arg(QLatin1String(field.name))
                .arg(field.value.toUcs4().size())
                .arg(field.width);
        if (const auto cp = unstorable(field.value))
            return QStringLiteral("the %1 holds U+%2, which Windows-1252 cannot store")
                .arg(QLatin1String(field.name))
                .arg(static_cast<uint>(*cp), 4, 16, QLatin1Char('0'));
    }
    // The editor's sort by topic is by character code, so a lower-case topic would sort
    // after every capitalised one.
    if (!topic.at(0).isUpper())
        return QStringLiteral("the topic \"%1\" does not start with a capital letter").arg(topic);

    const std::optional<qint16> chapter = number(fields.at(1));
    const std::optional<qint16> verse = number(fields.at(2));
    if (!chapter || !verse)
        return QStringLiteral("chapter and verse must be whole numbers from 1 to 32767");

    record = VerseRecord{};
    record.book.assign(book);
    record.chapter = *chapter;
    record.verse = *verse;
    record.text.assign(text);
    record.topic.assign(topic);
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: make_starter_list SOURCE.tsv OUTPUT\n");
        return 2;
    }
    const QString sourcePath = args.at(1);
    const QString outputPath = args.at(2);

    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) {
        complain(sourcePath, source.errorString());
        return 1;
    }
    const QStringList lines = QString::fromUtf8(source.readAll()).split(u'\n');

    QList<VerseRecord> records;
    bool failed = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        VerseRecord record;
        if (const auto problem = parseLine(line, record)) {
            complain(QStringLiteral("%1:%2").arg(sourcePath).arg(i + 1), *problem);
            failed = true;
            continue;
        }
        records.append(record);
    }
    if (failed)
        return 1;
    if (records.isEmpty()) {
        complain(sourcePath, QStringLiteral("no verses found"));
        return 1;
    }

    // A half-written list must never be installed, so the file appears whole or not at all.
    QSaveFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly)) {
        complain(outputPath, output.errorString());
        return 1;
    }
    for (const VerseRecord &record : records) {
        std::array<uchar, VerseRecord::Size> bytes{};
        record.encode(bytes);
        if (output.write(reinterpret_cast<const char *>(bytes.data()), bytes.size())
            != static_cast<qint64>(bytes.size())) {
            complain(outputPath, output.errorString());
            return 1;
        }
    }
    if (!output.commit()) {
        complain(outputPath, output.errorString());
        return 1;
    }
    return 0;
}

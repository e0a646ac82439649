#include "command_line.h"

#include "csv_list.h"
#include "program_main.h"
#include "store/atomic_file.h"
#include "store/edit_lock.h"
#include "store/sort_file.h"
#include "store/store.h"
#include "verse_line.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

QString usageText()
{
    return QStringLiteral(
        "Usage: morningquill\n"
        "       morningquill --verse [--topic TOPIC]\n"
        "       morningquill --notify [--topic TOPIC]\n"
        "       morningquill --export FILE\n"
        "       morningquill --import FILE\n"
        "\n"
        "Without options, opens the window with a random verse from your list.\n"
        "\n"
        "  --verse          print a random verse from the list and exit\n"
        "  --notify         show a random verse as a desktop notification and exit\n"
        "  --topic TOPIC    draw only from the verses whose topic is TOPIC, letter case\n"
        "                   ignored\n"
        "  --export FILE    write the list to FILE as CSV; - writes to standard output\n"
        "  --import FILE    add every row of the CSV file FILE to the list and sort it by\n"
        "                   topic; - reads standard input\n"
        "  -h, --help       show this help and exit\n"
        "  -v, --version    show the version and exit\n"
        "\n"
        "The list is the file Pellan.Dat in the program's folder, the one the window\n"
        "shows. See morningquill(1) for the CSV columns and the exit statuses.\n");
}

class Run {
public:
    explicit Run(const CommandLineContext &context) : m_context(context) {}

    int fail(const QString &reason) const
    {
        m_context.err(QStringLiteral("morningquill: ") + reason);
        return kExitFailure;
    }

    int usage(const QString &reason) const
    {
        m_context.err(QStringLiteral("morningquill: ") + reason);
        m_context.err(QStringLiteral("Try 'morningquill --help' for more information."));
        return kExitUsage;
    }

    bool print(const QString &text) const { return m_context.out(text.toUtf8()); }

    const QString &listPath() const { return m_context.listPath; }

    QString listName() const
    {
        return QStringLiteral("the list \u201C%1\u201D").arg(QDir::toNativeSeparators(listPath()));
    }

    int verse(const std::optional<QString> &topic, bool notify) const;
    int exportList(const QString &target) const;
    int importList(const QString &source) const;

private:
    Expected<std::optional<VerseRecord>> picked(const std::optional<QString> &topic) const
    {
        return verseline::pick(listPath(), topic, m_context.random());
    }
    // Adds the rows to the list; the reason to show when it could not.
    std::optional<QString> addToList(const std::vector<VerseRecord> &rows) const;

    const CommandLineContext &m_context;
};

int Run::verse(const std::optional<QString> &topic, bool notify) const
{
    const Expected<std::optional<VerseRecord>> record = picked(topic);
    if (!record)
        return fail(record.error().message());
    if (!record->has_value()) {
        if (topic)
            return fail(QStringLiteral("no verse in %1 has the topic \u201C%2\u201D").arg(listName(), *topic));
        return fail(QStringLiteral("%1 is empty").arg(listName()));
    }
    const VerseRecord &verse = **record;
    if (notify) {
        const Notification notification{QStringLiteral("Morningquill"), m_context.notificationIcon,
                                        verseline::reference(verse), verseline::shownText(verse.text.text())};
        if (const std::optional<QString> reason = m_context.notify(notification))
            return fail(*reason);
        return kExitSuccess;
    }
    if (!print(verseline::terminalLines(verse)))
        return fail(QStringLiteral("cannot write to standard output"));
    return kExitSuccess;
}

int Run::exportList(const QString &target) const
{
    const bool toStdout = target == u"-";
    std::optional<AtomicFileWriter> file;
    if (!toStdout) {
        // Exporting over the list itself would replace the verses with their CSV.
        const QString canonical = QFileInfo(target).canonicalFilePath();
        if (!canonical.isEmpty() && canonical == QFileInfo(listPath()).canonicalFilePath())
            return fail(QStringLiteral("\u201C%1\u201D is the list itself; export it to another file").arg(target));
        file.emplace(target);
        if (MaybeError error = file->open())
            return fail(error->message());
    }
    MaybeError writeError;
    bool outFailed = false;
    auto flush = [&](QByteArray &buffer) {
        if (buffer.isEmpty() || writeError || outFailed)
            return;
        if (file)
            writeError = file->write(buffer);
        else
            outFailed = !m_context.out(buffer);
        buffer.clear();
    };
    constexpr qsizetype kChunk = 1 << 20;
    QByteArray buffer = csvlist::header();
    buffer.reserve(kChunk + 4096);
    const MaybeError readError = verseline::forEachRecord(listPath(), [&](const VerseRecord &record) {
        csvlist::appendRow(buffer, record);
        if (buffer.size() >= kChunk)
            flush(buffer);
    });
    if (readError)
        return fail(readError->message());
    flush(buffer);
    if (outFailed)
        return fail(QStringLiteral("cannot write to standard output"));
    if (!writeError && file)
        writeError = file->commit();
    if (writeError)
        return fail(writeError->message());
    return kExitSuccess;
}

std::optional<QString> Run::addToList(const std::vector<VerseRecord> &rows) const
{
    // Everything that changes the list happens inside this function, from opening it to
    // its replacement, under the same guards as the editor's changes: a list the user may
    // only read is refused, and so is one that another copy of the program has open in
    // its editor, which holds the edit lock.
    Store store(listPath());
    if (MaybeError error = store.open())
        return error->message();
    if (store.readOnly())
        return StoreError{QStringLiteral("import into"), store.listPath(),
                          QStringLiteral("you may read this list but not change it, so nothing was added")}
            .message();
    if (MaybeError error = store.takeEditLock())
        return EditLock::heldElsewhere(*error) ? EditLock::heldElsewhereMessage() : error->message();
    // The list is read afresh under the lock, so no change made before it was taken is
    // built over; the rebuild then checks that the name still points to the file read.
    if (MaybeError error = store.open())
        return error->message();
    // The sort takes equal keys last record first, so the rows go in last row first:
    // rows of one topic then keep the order they have in the file, ahead of the records
    // of that topic already in the list, where an Add puts a new record.
    const std::vector<VerseRecord> reversed(rows.rbegin(), rows.rend());
    const MaybeError error = addRecords(store, reversed);
    if (error)
        return error->message();
    return std::nullopt;
}

int Run::importList(const QString &source) const
{
    QFile file;
    const bool fromStdin = source == u"-";
    const QString shown = fromStdin ? QStringLiteral("standard input") : QStringLiteral("\u201C%1\u201D").arg(source);
    if (fromStdin ? !file.open(stdin, QIODevice::ReadOnly) : (file.setFileName(source), !file.open(QIODevice::ReadOnly)))
        return fail(QStringLiteral("cannot read %1: %2").arg(shown, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("cannot read %1: %2").arg(shown, file.errorString()));
    file.close();

    const csvlist::Parsed parsed = csvlist::parse(bytes);
    if (!parsed.problems.isEmpty()) {
        m_context.err(QStringLiteral("morningquill: nothing was added to the list; these lines of %1 are wrong:").arg(shown));
        for (const QString &problem : parsed.problems)
            m_context.err(problem);
        return kExitFailure;
    }
    if (!parsed.cuts.isEmpty()) {
        m_context.err(QStringLiteral("morningquill: these texts of %1 are longer than their fields and are stored cut:").arg(shown));
        for (const QString &cut : parsed.cuts)
            m_context.err(cut);
    }
    if (parsed.records.empty()) {
        print(QStringLiteral("%1 holds no rows; %2 is unchanged.\n").arg(shown, listName()));
        return kExitSuccess;
    }
    if (const std::optional<QString> reason = addToList(parsed.records))
        return fail(*reason);
    const qsizetype count = static_cast<qsizetype>(parsed.records.size());
    print(QStringLiteral("Added %1 %2 to %3.\n").arg(count).arg(count == 1 ? QStringLiteral("record") : QStringLiteral("records"), listName()));
    return kExitSuccess;
}

} // namespace

int runCommandLine(const QStringList &arguments, const CommandLineContext &context)
{
    Run run(context);
    QCommandLineParser parser;
    const QCommandLineOption verse(QStringLiteral("verse"));
    const QCommandLineOption notify(QStringLiteral("notify"));
    const QCommandLineOption topic(QStringLiteral("topic"), QString(), QStringLiteral("TOPIC"));
    const QCommandLineOption exportOption(QStringLiteral("export"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption importOption(QStringLiteral("import"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOptions({verse, notify, topic, exportOption, importOption, help, version});
    if (!parser.parse(arguments))
        return run.usage(parser.errorText());

    if (parser.isSet(help)) {
        run.print(usageText());
        return kExitSuccess;
    }
    if (parser.isSet(version)) {
        run.print(QStringLiteral("morningquill %1\n").arg(programVersion()));
        return kExitSuccess;
    }
    if (!parser.positionalArguments().isEmpty())
        return run.usage(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().constFirst()));
    for (const QCommandLineOption *option : {&verse, &notify, &topic, &exportOption, &importOption}) {
        if (parser.optionNames().count(option->names().constFirst()) > 1)
            return run.usage(QStringLiteral("--%1 is given more than once").arg(option->names().constFirst()));
    }

    QStringList actions;
    for (const QCommandLineOption *option : {&verse, &notify, &exportOption, &importOption}) {
        if (parser.isSet(*option))
            actions << QStringLiteral("--") + option->names().constFirst();
    }
    if (actions.isEmpty())
        return run.usage(parser.isSet(topic) ? QStringLiteral("--topic needs --verse or --notify")
                                             : QStringLiteral("say what to do: --verse, --notify, --export FILE or --import FILE"));
    if (actions.size() > 1)
        return run.usage(QStringLiteral("%1 and %2 cannot be given together").arg(actions[0], actions[1]));
    if (parser.isSet(topic) && !parser.isSet(verse) && !parser.isSet(notify))
        return run.usage(QStringLiteral("--topic goes with --verse or --notify, not with %1").arg(actions[0]));

    const std::optional<QString> chosenTopic = parser.isSet(topic) ? std::optional<QString>(parser.value(topic)) : std::nullopt;
    if (parser.isSet(verse))
        return run.verse(chosenTopic, false);
    if (parser.isSet(notify))
        return run.verse(chosenTopic, true);
    const QCommandLineOption &fileOption = parser.isSet(exportOption) ? exportOption : importOption;
    const QString file = parser.value(fileOption);
    if (file.isEmpty())
        return run.usage(QStringLiteral("--%1 needs a file name, or - for the terminal").arg(fileOption.names().constFirst()));
    if (parser.isSet(exportOption))
        return run.exportList(file);
    return run.importList(file);
}

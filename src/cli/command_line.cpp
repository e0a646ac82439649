#include "command_line.h"

#include "bible/bible_choice.h"
#include "bible/bible_library.h"
#include "bookmark_import.h"
#include "bookmarks_xml.h"
#include "csv_list.h"
#include "login_entry.h"
#include "program_info.h"
#include "store/atomic_file.h"
#include "store/edit_lock.h"
#include "store/sort_file.h"
#include "store/store.h"
#include "verse_line.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString usageText()
{
    return QStringLiteral(
        "Usage: morningquill\n"
        "       morningquill --verse [--topic TOPIC]\n"
        "       morningquill --notify [--topic TOPIC]\n"
        "       morningquill --export FILE\n"
        "       morningquill --import FILE\n"
        "       morningquill --autostart on [--notify [--topic TOPIC]]\n"
        "       morningquill --autostart off\n"
        "Each of these takes --list FILE to use the list FILE.\n"
        "\n"
        "Without options, opens the window with a random verse from your list.\n"
        "\n"
        "  --list FILE      use the list FILE, for the window too; the sort's copy\n"
        "                   Tmp.Tmp, the printed Pellan.pdf and the lock go beside it.\n"
        "                   MORNINGQUILL_LIST=FILE in the environment does the same.\n"
        "  --verse          print a random verse from the list and exit\n"
        "  --notify         show a random verse as a desktop notification and exit\n"
        "  --topic TOPIC    draw only from the verses whose topic is TOPIC, letter case\n"
        "                   ignored\n"
        "  --export FILE    write the list to FILE as CSV, or as the bookmarks of BibleTime\n"
        "                   and Xiphos when FILE ends in .xml; - writes CSV to standard\n"
        "                   output\n"
        "  --import FILE    add every entry of FILE to the list and sort it by topic: a\n"
        "                   CSV file, a bookmarks file of BibleTime or Xiphos, or an\n"
        "                   AndBible backup (.abdb); - reads standard input\n"
        "  --autostart on   start the window at login, or with --notify show a verse as\n"
        "                   a notification at login\n"
        "  --autostart off  stop starting at login\n"
        "  -h, --help       show this help and exit\n"
        "  -v, --version    show the version and exit\n"
        "\n"
        "Without --list, the list is Pellan.Dat in the program's folder or, for an\n"
        "install from a package, in ~/.local/share/morningquill, made from the starter\n"
        "list on the first start. See morningquill(1) for the file formats and the exit\n"
        "statuses.\n");
}

// Every error on the terminal is one line: the program's name, then the reason in lower
// case. The store and the edit lock word their reasons as sentences for a message box
// ("Could not write to ...."), so the line takes their first letter in lower case and
// leaves out the full stop.
QString errorLine(QString reason)
{
    if (reason.size() > 1 && reason[0].isUpper() && reason[1].isLower())
        reason[0] = reason[0].toLower();
    if (reason.endsWith(u'.'))
        reason.chop(1);
    return QStringLiteral("morningquill: ") + reason;
}

class Run {
public:
    explicit Run(const CommandLineContext &context) : m_context(context) {}

    int fail(const QString &reason) const
    {
        m_context.err(errorLine(reason));
        return kExitFailure;
    }

    // An import refused for the lines of `shown` that are wrong, each told on a line of its own.
    int failWrongLines(const QString &shown, const QStringList &problems) const
    {
        m_context.err(QStringLiteral("morningquill: nothing was added to the list; these lines of %1 are wrong:").arg(shown));
        for (const QString &problem : problems)
            m_context.err(problem);
        return kExitFailure;
    }

    int usage(const QString &reason) const
    {
        m_context.err(errorLine(reason + QStringLiteral("; morningquill --help lists the options")));
        return kExitUsage;
    }

    bool print(const QString &text) const { return m_context.out(text.toUtf8()); }

    const QString &listPath() const { return m_listPath; }

    // Finds the list the action works on; false, once the user has been told why, when it
    // cannot be used.
    bool findList(const QString &listOption)
    {
        const Expected<QString> found = m_context.findList(listOption);
        if (!found) {
            fail(found.error().message());
            return false;
        }
        m_listPath = *found;
        return true;
    }

    QString listName() const
    {
        return QStringLiteral("the list \u201C%1\u201D").arg(QDir::toNativeSeparators(listPath()));
    }

    int verse(const std::optional<QString> &topic, bool notify) const;
    int exportList(const QString &target) const;
    int importList(const QString &source) const;
    int exportBookmarks(const QString &target) const;
    int importBookmarks(const QString &shown, const std::vector<bookmarkimport::Item> &items) const;
    int startAtLogin(const QStringList &arguments) const;
    int stopStartingAtLogin() const;

private:
    Expected<std::optional<VerseRecord>> picked(const std::optional<QString> &topic) const
    {
        return verseline::pick(listPath(), topic, m_context.random());
    }
    // Opens the list to change it, under the same guards as the editor's changes; the
    // reason to show when it may not be changed.
    std::optional<QString> openForChange(Store &store) const;
    // Adds the rows to the list; the reason to show when it could not. `keep`, when given,
    // drops the rows the list no longer needs once the list is locked and read afresh.
    std::optional<QString> addToList(std::vector<VerseRecord> &rows,
                                     const std::function<MaybeError(std::vector<VerseRecord> &)> &keep = {}) const;
    // Adds the rows, stored records in the file's order, to the list; the reason to show
    // when it could not.
    std::optional<QString> addStoredToList(QByteArray rows) const;
    int importCsv(const QString &shown, int fd, QByteArrayView start) const;

    const CommandLineContext &m_context;
    QString m_listPath;
};

int Run::verse(const std::optional<QString> &topic, bool notify) const
{
    const Expected<std::optional<VerseRecord>> record = picked(topic);
    if (!record)
        return fail(record.error().message());
    if (!record->has_value()) {
        if (topic)
            return fail(QStringLiteral("no verse in %1 has the topic \u201C%2\u201D").arg(listName(), *topic));
        return fail(QStringLiteral("%1 holds no verse to show; add verses with the window's Edit button, "
                                   "or from a CSV file with --import FILE")
                        .arg(listName()));
    }
    const VerseRecord &verse = **record;
    if (notify) {
        const Notification notification{QStringLiteral("Morningquill"), m_context.notificationIcon,
                                        verseline::reference(verse), verseline::terminalText(verse.text.text())};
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
    if (target.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        return exportBookmarks(target);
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

std::optional<QString> Run::openForChange(Store &store) const
{
    // Everything that changes the list happens under these guards, from opening it to its
    // replacement: a list the user may only read is refused, and so is one that another
    // copy of the program has open in its editor, or another import is adding to, which
    // hold the edit lock.
    if (MaybeError error = store.open())
        return error->message();
    if (store.readOnly())
        return StoreError{QStringLiteral("import into"), store.listPath(),
                          QStringLiteral("you may read this list but not change it, so nothing was added")}
            .message();
    if (MaybeError error = store.takeEditLock(EditLock::Holder::Import)) {
        if (!EditLock::heldElsewhere(*error))
            return error->message();
        if (EditLock::holderIn(store.folder()) == EditLock::Holder::Import)
            return QStringLiteral("another import is adding to the verse list, so nothing was added; try again once it "
                                  "has finished");
        return EditLock::heldElsewhereMessage();
    }
    // The list is read afresh under the lock, so no change made before it was taken is
    // built over; the rebuild then checks that the name still points to the file read.
    if (MaybeError error = store.open())
        return error->message();
    return std::nullopt;
}

std::optional<QString> Run::addToList(std::vector<VerseRecord> &rows,
                                      const std::function<MaybeError(std::vector<VerseRecord> &)> &keep) const
{
    Store store(listPath());
    if (std::optional<QString> reason = openForChange(store))
        return reason;
    if (keep) {
        if (MaybeError error = keep(rows))
            return error->message();
        if (rows.empty())
            return std::nullopt;
    }
    // The sort takes equal keys last record first, so the rows go in last row first:
    // rows of one topic then keep the order they have in the file, ahead of the records
    // of that topic already in the list, where an Add puts a new record.
    const std::vector<VerseRecord> reversed(rows.rbegin(), rows.rend());
    const MaybeError error = addRecords(store, reversed);
    if (error)
        return error->message();
    return std::nullopt;
}

std::optional<QString> Run::addStoredToList(QByteArray rows) const
{
    Store store(listPath());
    if (std::optional<QString> reason = openForChange(store))
        return reason;
    // Rows of one topic keep the order they have in the file, ahead of the records of
    // that topic already in the list, where an Add puts a new record.
    if (const MaybeError error = addStoredRecords(store, std::move(rows)))
        return error->message();
    return std::nullopt;
}

// The file named on the command line, opened for reading. Only a regular file is read: a
// pipe would keep the import waiting for a writer, and a device such as /dev/zero never
// ends. Standard input may be anything, as the user chose to pipe it.
struct SourceFile {
    int fd = -1;
    QString problem;
    ~SourceFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

QString notAFile(const struct stat &info)
{
    if (S_ISDIR(info.st_mode))
        return QString::fromLocal8Bit(std::strerror(EISDIR));
    const char *kind = S_ISFIFO(info.st_mode)                    ? "a named pipe"
        : S_ISSOCK(info.st_mode)                                 ? "a socket"
        : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)         ? "a device"
                                                                 : "no regular file";
    return QStringLiteral("it is %1, not a file; an import reads a file, or - for standard input").arg(QLatin1String(kind));
}

void openSource(const QString &source, SourceFile &file)
{
    const QByteArray native = QFile::encodeName(source);
    // A socket cannot be opened at all, so its kind is told from its name first; the
    // open itself never waits, and what it opened is checked again.
    struct stat info {};
    if (::stat(native.constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        file.problem = notAFile(info);
        return;
    }
    file.fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file.fd < 0) {
        file.problem = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    if (::fstat(file.fd, &info) != 0)
        file.problem = QString::fromLocal8Bit(std::strerror(errno));
    else if (!S_ISREG(info.st_mode))
        file.problem = notAFile(info);
}

// Reads from `fd` into `bytes` until `bytes` holds `upTo` bytes or the input ends; the
// system's error number when a read fails, 0 otherwise.
int readInto(int fd, QByteArray &bytes, qsizetype upTo)
{
    constexpr qsizetype kPiece = 1 << 20;
    while (bytes.size() < upTo) {
        const qsizetype at = bytes.size();
        const qsizetype want = std::min(kPiece, upTo - at);
        bytes.resize(at + want);
        const ssize_t got = ::read(fd, bytes.data() + at, static_cast<size_t>(want));
        const int reason = errno;
        bytes.resize(at + std::max<ssize_t>(got, 0));
        if (got < 0 && reason == EINTR)
            continue;
        if (got < 0)
            return reason;
        if (got == 0)
            break;
    }
    return 0;
}

int Run::importList(const QString &source) const
{
    const bool fromStdin = source == u"-";
    const QString shown = fromStdin ? QStringLiteral("standard input") : QStringLiteral("\u201C%1\u201D").arg(source);
    SourceFile file;
    if (!fromStdin) {
        openSource(source, file);
        if (!file.problem.isEmpty())
            return fail(QStringLiteral("cannot read %1: %2").arg(shown, file.problem));
    }
    const int fd = fromStdin ? m_context.in : file.fd;
    auto cannotRead = [&](int reason) {
        return fail(QStringLiteral("cannot read %1: %2").arg(shown, QString::fromLocal8Bit(std::strerror(reason))));
    };

    // The readers' bookmarks are known by their content, whatever the file is called; their
    // start tells them from CSV, which is read a piece at a time from there on.
    constexpr qsizetype kStart = 64 * 1024;
    QByteArray bytes;
    if (const int reason = readInto(fd, bytes, kStart))
        return cannotRead(reason);
    const bool backup = andbible::looksLikeZip(bytes);
    if (!backup && !bookmarksxml::isBookmarksFile(bytes))
        return importCsv(shown, fd, bytes);
    if (const int reason = readInto(fd, bytes, std::numeric_limits<qsizetype>::max()))
        return cannotRead(reason);
    if (backup) {
        const andbible::Backup read = m_context.readBackup(bytes);
        if (!read.problem.isEmpty())
            return fail(QStringLiteral("cannot read %1 as an AndBible backup: %2; nothing was added to the list")
                            .arg(shown, read.problem));
        return importBookmarks(shown, bookmarkimport::fromBackup(read.bookmarks));
    }
    const bookmarksxml::Parsed bookmarks = bookmarksxml::parse(bytes);
    if (!bookmarks.problems.isEmpty())
        return failWrongLines(shown, bookmarks.problems);
    return importBookmarks(shown, bookmarkimport::fromXml(bookmarks.bookmarks));
}

int Run::importCsv(const QString &shown, int fd, QByteArrayView start) const
{
    csvlist::Parsed parsed = csvlist::read(fd, start);
    if (parsed.readError != 0)
        return fail(QStringLiteral("cannot read %1: %2").arg(shown, QString::fromLocal8Bit(std::strerror(parsed.readError))));

    if (!parsed.problems.isEmpty())
        return failWrongLines(shown, parsed.problems);
    QString notes;
    if (parsed.encoding == csvlist::Encoding::Windows1252)
        notes += QStringLiteral("%1 is not UTF-8 text, so it was read as Windows-1252.\n").arg(shown);
    else if (parsed.encoding == csvlist::Encoding::Utf16)
        notes += QStringLiteral("%1 was read as UTF-16 text.\n").arg(shown);
    if (parsed.skipped > 0)
        notes += QStringLiteral("%1 %2 with every field empty %3 passed over.\n")
                     .arg(parsed.skipped)
                     .arg(parsed.skipped == 1 ? QStringLiteral("row") : QStringLiteral("rows"),
                          parsed.skipped == 1 ? QStringLiteral("was") : QStringLiteral("were"));
    const qsizetype count = parsed.records.count();
    if (count == 0) {
        print(QStringLiteral("%1 holds no rows; %2 is unchanged.\n").arg(shown, listName()) + notes);
        return kExitSuccess;
    }
    std::optional<QString> reason;
    try {
        reason = addStoredToList(parsed.records.bytes());
    } catch (const std::bad_alloc &) {
        // A process that may take less memory than the list and its new rows need: the
        // new files go with their writers, and the list stays as it was.
        reason = QStringLiteral("there is not enough memory to add %1 rows to %2, so nothing was added").arg(count).arg(listName());
    }
    parsed.records.clear();
    if (reason)
        return fail(*reason);
    if (!parsed.cuts.isEmpty()) {
        m_context.err(QStringLiteral("morningquill: these texts of %1 are longer than their fields and are stored cut:").arg(shown));
        for (const QString &cut : parsed.cuts)
            m_context.err(cut);
    }
    print(QStringLiteral("Added %1 %2 to %3.\n").arg(count).arg(count == 1 ? QStringLiteral("record") : QStringLiteral("records"), listName())
          + notes);
    return kExitSuccess;
}

int Run::startAtLogin(const QStringList &arguments) const
{
    const QString folder = m_context.autostartFolder;
    const QString entry = QDir(folder).filePath(loginentry::fileName());
    const std::optional<QByteArray> text = loginentry::entryText(QStringList{m_context.loginProgram} + arguments);
    if (!text)
        return fail(QStringLiteral("a login entry cannot start \u201C%1\u201D: a name in it holds a control character")
                        .arg((QStringList{m_context.loginProgram} + arguments).join(u' ')));
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot make the folder \u201C%1\u201D for the login entry").arg(folder));
    // Written beside its name and renamed into place, so a session that starts meanwhile
    // never reads half an entry.
    AtomicFileWriter file(entry, AtomicFileWriter::Links::ReplaceLink);
    MaybeError error = file.open();
    if (!error)
        error = file.write(*text);
    if (!error)
        error = file.commit();
    if (error)
        return fail(error->message());
    if (arguments.contains(QStringLiteral("--notify")))
        print(QStringLiteral("Morningquill now shows a verse as a notification at login (%1).\n").arg(entry));
    else
        print(QStringLiteral("Morningquill now starts at login (%1).\n").arg(entry));
    return kExitSuccess;
}

int Run::stopStartingAtLogin() const
{
    const QString entry = QDir(m_context.autostartFolder).filePath(loginentry::fileName());
    const QFileInfo info(entry);
    if (!info.exists() && !info.isSymLink()) {
        print(QStringLiteral("Morningquill was not set to start at login.\n"));
        return kExitSuccess;
    }
    QFile file(entry);
    if (!file.remove())
        return fail(QStringLiteral("cannot remove the login entry \u201C%1\u201D: %2").arg(entry, file.errorString()));
    print(QStringLiteral("Morningquill no longer starts at login (removed %1).\n").arg(entry));
    return kExitSuccess;
}

// The options, each by its long name, with the short one where it has one.
enum class Option { Verse, Notify, Topic, Export, Import, Autostart, List, Help, Version };

struct OptionName {
    Option option;
    QLatin1StringView name;
    QLatin1StringView shortName;
    // What the option's value is, for the message when it lacks one; empty for an option
    // that takes none.
    QLatin1StringView needs;
};

// In the order of Option, which indexes it.
constexpr OptionName kOptions[] = {
    {Option::Verse, QLatin1StringView("verse"), {}, {}},
    {Option::Notify, QLatin1StringView("notify"), {}, {}},
    {Option::Topic, QLatin1StringView("topic"), {}, QLatin1StringView("a topic to draw from")},
    {Option::Export, QLatin1StringView("export"), {}, QLatin1StringView("a file name, or - for the terminal")},
    {Option::Import, QLatin1StringView("import"), {}, QLatin1StringView("a file name, or - for the terminal")},
    {Option::Autostart, QLatin1StringView("autostart"), {}, QLatin1StringView("on or off")},
    {Option::List, QLatin1StringView("list"), {}, QLatin1StringView("a file name")},
    {Option::Help, QLatin1StringView("help"), QLatin1StringView("h"), {}},
    {Option::Version, QLatin1StringView("version"), QLatin1StringView("v"), {}},
};

QString dashed(Option option)
{
    return QStringLiteral("--") + kOptions[static_cast<int>(option)].name;
}

// The arguments as read: how often each option came and the last value of each, or the
// reason the command line is wrong.
struct Request {
    int count[std::size(kOptions)] = {};
    QString value[std::size(kOptions)];
    QStringList positional;
    QString wrong;

    bool has(Option option) const { return count[static_cast<int>(option)] > 0; }
    const QString &valueOf(Option option) const { return value[static_cast<int>(option)]; }
};

// Reads the arguments as the usual command-line rules have it: "--name value" or
// "--name=value" for an option with a value, "-h" and "-v" for help and the version, "-"
// as an argument of its own, and nothing after "--" an option. Written out here rather
// than left to QCommandLineParser, whose messages follow its own wording ("Unknown option
// 'bogus'.") where the program's all read alike.
Request readArguments(const QStringList &arguments)
{
    Request request;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size() && request.wrong.isEmpty(); ++i) {
        const QString &argument = arguments[i];
        if (optionsEnded || argument == u"-" || !argument.startsWith(u'-')) {
            request.positional << argument;
            continue;
        }
        if (argument == u"--") {
            optionsEnded = true;
            continue;
        }
        const bool isLong = argument.startsWith(QStringLiteral("--"));
        const QString body = argument.mid(isLong ? 2 : 1);
        const qsizetype equals = isLong ? body.indexOf(u'=') : -1;
        const QString name = equals < 0 ? body : body.left(equals);
        const OptionName *found = nullptr;
        for (const OptionName &known : kOptions) {
            if (isLong ? name == known.name : (!known.shortName.isEmpty() && name == known.shortName))
                found = &known;
        }
        if (!found) {
            request.wrong = QStringLiteral("unknown option \u201C%1\u201D").arg(isLong ? QStringLiteral("--") + name : argument);
            break;
        }
        const int index = static_cast<int>(found->option);
        ++request.count[index];
        if (found->needs.isEmpty()) {
            if (equals >= 0)
                request.wrong = QStringLiteral("%1 takes no value").arg(dashed(found->option));
        } else if (equals >= 0) {
            request.value[index] = body.mid(equals + 1);
        } else if (i + 1 < arguments.size()) {
            request.value[index] = arguments[++i];
        } else {
            request.wrong = QStringLiteral("%1 needs %2").arg(dashed(found->option), found->needs);
        }
    }
    return request;
}

int Run::exportBookmarks(const QString &target) const
{
    const QString canonical = QFileInfo(target).canonicalFilePath();
    if (!canonical.isEmpty() && canonical == QFileInfo(listPath()).canonicalFilePath())
        return fail(QStringLiteral("\u201C%1\u201D is the list itself; export it to another file").arg(target));
    BibleLibrary &bibles = m_context.bibles();
    const QList<BibleInfo> installed = bibles.bibles();
    const QString fillName = chosenBible(installed);
    BibleInfo fill;
    for (const BibleInfo &bible : installed) {
        if (bible.name == fillName)
            fill = bible;
    }
    std::vector<bookmarksxml::Written> bookmarks;
    QStringList unplaced;
    const MaybeError readError = verseline::forEachRecord(listPath(), [&](const VerseRecord &record) {
        bookmarks.push_back(bookmarkimport::asBookmark(record, static_cast<qint64>(bookmarks.size()) + 1, bibles, fill,
                                                       unplaced));
    });
    if (readError)
        return fail(readError->message());
    AtomicFileWriter file(target);
    MaybeError error = file.open();
    if (!error)
        error = file.write(bookmarksxml::write(bookmarks));
    if (!error)
        error = file.commit();
    if (error)
        return fail(error->message());
    if (fill.name.isEmpty() && !bookmarks.empty())
        m_context.err(QStringLiteral("morningquill: no Bible is installed, so the bookmarks name no Bible to open them in"));
    if (!unplaced.isEmpty()) {
        m_context.err(QStringLiteral("morningquill: these entries name no verse, so their bookmarks keep the reference as "
                                     "the list writes it:"));
        for (const QString &line : unplaced)
            m_context.err(line);
    }
    return kExitSuccess;
}

int Run::importBookmarks(const QString &shown, const std::vector<bookmarkimport::Item> &items) const
{
    BibleLibrary &bibles = m_context.bibles();
    const QString fill = chosenBible(bibles.bibles());
    const bookmarkimport::Converted converted = bookmarkimport::convert(items, bibles, fill);
    if (!converted.problems.isEmpty()) {
        m_context.err(QStringLiteral("morningquill: nothing was added to the list; these bookmarks of %1 are wrong:").arg(shown));
        for (const QString &problem : converted.problems)
            m_context.err(problem);
        return kExitFailure;
    }
    std::vector<VerseRecord> rows = converted.records;
    std::vector<QStringList> cuts = converted.cuts;
    qsizetype known = 0;
    if (!rows.empty()) {
        const auto dropKnown = [&](std::vector<VerseRecord> &fresh) -> MaybeError {
            bookmarkimport::KnownVerses verses(bibles, fill);
            if (MaybeError error = verseline::forEachRecord(listPath(), [&](const VerseRecord &record) { verses.add(record); }))
                return error;
            known = verses.dropKnown(fresh, cuts);
            return std::nullopt;
        };
        if (const std::optional<QString> reason = addToList(rows, dropKnown))
            return fail(*reason);
    }
    // Only the texts stored are listed as cut, not those of verses the list had already.
    QStringList cutLines;
    for (const QStringList &lines : cuts)
        cutLines << lines;
    if (!cutLines.isEmpty()) {
        m_context.err(QStringLiteral("morningquill: these texts of %1 are longer than their fields and are stored cut:").arg(shown));
        for (const QString &cut : std::as_const(cutLines))
            m_context.err(cut);
    }
    const auto counted = [](qsizetype count, const char *one, const char *many) {
        return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
    };
    const qsizetype added = static_cast<qsizetype>(rows.size());
    QString report = added > 0 ? QStringLiteral("Added %1 to %2.\n").arg(counted(added, "record", "records"), listName())
                               : QStringLiteral("%1 holds no verse that is not in %2 already; the list is unchanged.\n")
                                     .arg(shown, listName());
    if (known > 0)
        report += QStringLiteral("Skipped %1 already in the list.\n").arg(counted(known, "bookmark whose verse is", "bookmarks whose verses are"));
    if (converted.notBible > 0)
        report += QStringLiteral("Skipped %1 of commentaries, dictionaries or books without verses.\n")
                      .arg(counted(converted.notBible, "bookmark", "bookmarks"));
    print(report);
    return kExitSuccess;
}

} // namespace

int runCommandLine(const QStringList &arguments, const CommandLineContext &context)
{
    Run run(context);
    const Request request = readArguments(arguments);
    if (!request.wrong.isEmpty())
        return run.usage(request.wrong);

    if (request.has(Option::Help)) {
        run.print(usageText());
        return kExitSuccess;
    }
    if (request.has(Option::Version)) {
        run.print(QStringLiteral("morningquill %1\n").arg(programVersion()));
        return kExitSuccess;
    }
    if (!request.positional.isEmpty())
        return run.usage(QStringLiteral("unexpected argument \u201C%1\u201D").arg(request.positional.constFirst()));
    for (const Option option :
         {Option::Verse, Option::Notify, Option::Topic, Option::Export, Option::Import, Option::Autostart,
          Option::List}) {
        if (request.count[static_cast<int>(option)] > 1)
            return run.usage(QStringLiteral("%1 is given more than once").arg(dashed(option)));
    }

    // With --autostart on, --notify says what the login entry does rather than asking for
    // a notification now.
    const bool atLogin = request.has(Option::Autostart);
    QStringList actions;
    for (const Option option : {Option::Verse, Option::Notify, Option::Export, Option::Import, Option::Autostart}) {
        if (request.has(option) && !(atLogin && option == Option::Notify))
            actions << dashed(option);
    }
    const QString &listFile = request.valueOf(Option::List);
    if (request.has(Option::List) && listFile.isEmpty())
        return run.usage(QStringLiteral("--list needs a file name"));
    if (actions.isEmpty())
        return run.usage(request.has(Option::Topic)
                             ? QStringLiteral("--topic needs --verse or --notify")
                             : QStringLiteral("say what to do: --verse, --notify, --export FILE, --import FILE "
                                              "or --autostart on|off"));
    if (actions.size() > 1)
        return run.usage(QStringLiteral("%1 and %2 cannot be given together").arg(actions[0], actions[1]));
    if (request.has(Option::Topic) && !request.has(Option::Verse) && !request.has(Option::Notify))
        return run.usage(QStringLiteral("--topic goes with --verse or --notify, not with %1").arg(actions[0]));

    const std::optional<QString> chosenTopic =
        request.has(Option::Topic) ? std::optional<QString>(request.valueOf(Option::Topic)) : std::nullopt;
    if (atLogin) {
        const QString &word = request.valueOf(Option::Autostart);
        if (word == u"off") {
            if (request.has(Option::Notify))
                return run.usage(QStringLiteral("--notify goes with --autostart on, not with --autostart off"));
            return run.stopStartingAtLogin();
        }
        if (word != u"on")
            return run.usage(QStringLiteral("--autostart takes on or off, not \u201C%1\u201D").arg(word));
        QStringList arguments;
        if (request.has(Option::Notify))
            arguments << QStringLiteral("--notify");
        if (chosenTopic)
            arguments << QStringLiteral("--topic") << *chosenTopic;
        // The login session starts in another folder, so the list goes by its full path.
        if (request.has(Option::List)) {
            if (!run.findList(listFile))
                return kExitFailure;
            arguments << QStringLiteral("--list") << run.listPath();
        }
        return run.startAtLogin(arguments);
    }
    if (request.has(Option::Verse) || request.has(Option::Notify)) {
        if (!run.findList(listFile))
            return kExitFailure;
        return run.verse(chosenTopic, request.has(Option::Notify));
    }
    const Option fileOption = request.has(Option::Export) ? Option::Export : Option::Import;
    const QString file = request.valueOf(fileOption);
    if (file.isEmpty())
        return run.usage(QStringLiteral("%1 needs a file name, or - for the terminal").arg(dashed(fileOption)));
    if (!run.findList(listFile))
        return kExitFailure;
    if (fileOption == Option::Export)
        return run.exportList(file);
    return run.importList(file);
}

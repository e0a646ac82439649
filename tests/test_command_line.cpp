/*
 * Runs the command line of the program in this process and checks what comes of it: the exit
 * status, the bytes printed, the error lines, the notifications shown and the files left behind.
 * The run helper builds a CommandLineContext whose callbacks record into a Result and lead all
 * lookups into a temporary Folder, then calls runCommandLine. The tests mostly come in pairs, a
 * _data slot that lays out rows and a slot that prepares the folder, runs one row and compares.
 * Since the folder's path is known only at run time, rows write %FOLDER% for it, which run puts
 * into the arguments and the slots into the expected text. Each test makes folders of its own, so
 * no state passes from one to the next. Lists are compared as whole files, byte for byte.
 */
#include "cli/command_line.h"
#include "cli/list_location.h"
#include "cli/program_main.h"
#include "store/sort_file.h"
#include "store/store.h"
#include "support/permissions.h"
#include "support/record_fixture.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The program folder of one run: the list, any CSV file, and what the run printed.
struct Folder {
    // The folder and all in it are deleted when the Folder goes out of scope, so paths taken from
    // it are good only while it lives. A QTemporaryDir cannot be copied, which is why helpers take
    // a Folder by reference.
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
    QString list() const { return path(QStringLiteral("Pellan.Dat")); }
};

// The status starts at -1, which no test expects, so a status that was never set cannot pass for a
// result. Output is kept as raw bytes because tests compare exact line ends and UTF-8, while
// errors are kept one entry a line.
struct Result {
    int status = -1;
    QByteArray out;
    QStringList err;
    QList<Notification> notifications;
};

// Runs one command line against the folder and returns what it did. The arguments come without the
// program's name and are taken by value, since they are changed before the call. The value r is
// what the random source gives, so the draw of a verse is fixed; notifyFailure is what the
// notification callback returns, with nullopt for success. The descriptor in takes the place of
// standard input, and the caller still has to close it.
Result run(const Folder &folder, QStringList arguments, float r = 0.0f,
           std::optional<QString> notifyFailure = std::nullopt,
           const QString &loginProgram = QStringLiteral("/usr/bin/morningquill"), int in = -1)
{
    // The callbacks below hold a reference to this object, so it is declared before the context
    // and outlives it.
    Result result;
    CommandLineContext context;
    // The list lies in the test's folder, as beside the program, and a relative --list
    // FILE is taken against that folder too.
    context.findList = [&folder](const QString &listOption) {
        ListSettings settings;
        settings.listOption = listOption;
        settings.currentFolder = folder.dir.path();
        settings.programFolder = folder.dir.path();
        return findList(settings);
    };
    // The autostart folder lies in the test's folder too, so the login entry of the user who runs
    // the tests is left alone. It is not created here; the login tests expect it to come into
    // being with the first entry.
    context.autostartFolder = folder.path(QStringLiteral("autostart"));
    context.loginProgram = loginProgram;
    context.in = in;
    // Called as often as the program has output, so the pieces are appended in order. The callback
    // answers true each time; no test here plays an output that fails.
    context.out = [&](QByteArrayView bytes) {
        result.out += bytes;
        return true;
    };
    context.err = [&](const QString &line) { result.err << line; };
    context.random = [r] { return r; };
    // The notification is recorded before the answer is given, so one that is refused is still
    // found in the result.
    context.notify = [&](const Notification &notification) {
        result.notifications << notification;
        return notifyFailure;
    };
    context.notificationIcon = QStringLiteral("icon.png");
    // Rows are written before any folder exists, so the placeholder is filled in here, in each
    // argument, also in the middle of one such as --list=%FOLDER%/other/verses.dat.
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("%FOLDER%"), folder.dir.path());
    // As in a real argument list, the program's name comes first; the rows leave it out.
    arguments.prepend(QStringLiteral("morningquill"));
    // Every file is named by its full path; the working folder stays the user's.
    const QString current = QDir::currentPath();
    result.status = runCommandLine(arguments, context);
    // A changed working folder is reported as one more error line, so any test that compares the
    // error lines fails on it without a check of its own.
    if (QDir::currentPath() != current)
        result.err << QStringLiteral("the command line changed the working folder");
    return result;
}

// In the order Love, Comfort, Hope these three records are not sorted by topic, so a list made of
// them shows whether an action sorted or rewrote the file. The hidden number 7 shows up only in an
// export.
const VerseRecord kLove = makeRecord(QStringLiteral("John"), 3, 16, QStringLiteral("For God so loved the world"),
                                     QStringLiteral("Love"), 7);
const VerseRecord kComfort = makeRecord(QStringLiteral("Psalms"), 23, 1, QStringLiteral("The LORD is my shepherd"),
                                        QStringLiteral("Comfort"));
// Blanks around the text and the topic and a CR LF inside the text: showing the verse must trim
// and convert them, while an export must keep the leading blanks and the line break. The negative
// hidden number checks the sign.
const VerseRecord kHope = makeRecord(QStringLiteral("Isaiah"), 40, 31, QStringLiteral("  They that wait,\r\nrenew  "),
                                     QStringLiteral("  hope "), -3);
// The topic is empty, so the line that names the verse must end after the numbers.
const VerseRecord kNoTopic = makeRecord(QStringLiteral("Ruth"), 1, 16, QStringLiteral("Whither thou goest"), QString());
// Entries with nothing to show as a verse: the blank one an Add on empty fields stores, a
// record of NUL bytes, and texts of blanks, line breaks and control characters alone
// (U+0081 is a byte the list's character set leaves undefined, U+00A0 a no-break space).
const VerseRecord kBlank = makeRecord(QString(), 0, 0, QString(), QString());
const VerseRecord kNulBytes = VerseRecord();
const VerseRecord kOnlyBreaks = makeRecord(QStringLiteral("Job"), 1, 1, QStringLiteral("  \r\n \t"), QStringLiteral("hope"));
const VerseRecord kOnlyControls = makeRecord(QStringLiteral("Job"), 2, 2, QStringLiteral("\u0081\u00A0\u001B"), QStringLiteral("hope"));

// The bytes of a list file that holds these records in this order. Starting lists and expected
// lists go through the same encoder, so equal records give equal files.
QByteArray list(const QList<VerseRecord> &records)
{
    return encodeRecords(records);
}

// A CSV file as a spreadsheet saves it in UTF-16, with its byte order mark.
QByteArray utf16(const QString &text, QStringConverter::Encoding encoding)
{
    // A QStringEncoder writes no byte order mark unless asked, and without the flag the rows would
    // test a file that does not say what encoding it is in.
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

// The CSV lines of one file, each ended by CR LF.
QByteArray csvLines(std::initializer_list<QByteArray> lines)
{
    // The rows pass single bytes that are not UTF-8 through here, so the text stays a QByteArray
    // all the way and is never turned into a QString.
    QByteArray csv;
    for (const QByteArray &line : lines)
        csv += line + "\r\n";
    return csv;
}

} // namespace

// Qt Test calls the private slots by name: for a slot with a _data partner it runs the partner
// first and then the slot once for each row. A new test has to be declared here under private
// slots, and its data slot must carry the same name with _data added.
class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
    void guardedList_data();
    void guardedList();
    void importReadsOnlyFiles_data();
    void importReadsOnlyFiles();
    void importFromStreams_data();
    void importFromStreams();
    void notifyShowsThePickedVerse();
    void notifyWithoutServiceFails();
    void notificationIconFollowsTheInstall_data();
    void notificationIconFollowsTheInstall();
    void exportThenImportGivesBackEveryByte();
    void importSortsAnUnsortedListByTopic();
    void listOptionUsesThatList_data();
    void listOptionUsesThatList();
    void loginEntryStartsTheProgram_data();
    void loginEntryStartsTheProgram();
    void loginEntryIsReplacedAndRemoved();
};

// Rows for one run each, from the command line and the files before it to the output and the list
// after it. Rows that only read, and rows that are refused, give the same bytes for the list
// before and after, which shows that the file was left as it was.
void TestCommandLine::commandLine_data()
{
    // The values of each row below must come in the order of these columns and in their exact
    // types, which Qt Test checks at run time. That is why the random value is written 0.0f and
    // not 0.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<float>("random");
    // A null list is no file at all.
    QTest::addColumn<QByteArray>("listBefore");
    // Written as in.csv in the program's folder when not null.
    QTest::addColumn<QByteArray>("csv");
    // Three values occur: 0 for success, 1 for a command that was understood but could not be
    // carried out, and 2 for a command line that is wrong in itself.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QStringList>("err");
    // The list's bytes afterwards; null for no file.
    QTest::addColumn<QByteArray>("listAfter");

    const QByteArray three = list({kLove, kComfort, kHope});
    // The tail of each message for a wrong command line, that is of status 2. Failures with status
    // 1 do not carry it.
    const QString seeHelp = QStringLiteral("; morningquill --help lists the options");
    const QString listName = QStringLiteral("the list \u201C%FOLDER%/Pellan.Dat\u201D");
    // QString::arg fills in only a percent sign followed by a digit, so %1 is replaced here and
    // %FOLDER% inside the list's name is left for the test slot.
    const QString noVerse = QStringLiteral("morningquill: %1 holds no verse to show; add verses with the window's Edit "
                                           "button, or from a CSV file with --import FILE")
                                .arg(listName);
    // A default QByteArray is null, and null is how a row says that there is no file. For the
    // expected output null and empty mean the same, since the two compare equal.
    const QByteArray none;

    // The first record drawn is the first in the file, not the first by topic: that would be Hope,
    // whose topic begins with blanks. The line under the text is an em dash, the reference and the
    // topic in parentheses.
    QTest::newRow("verse picks the first record at r 0")
        << QStringList{"--verse"} << 0.0f << three << none << 0
        << QByteArray("For God so loved the world\n\u2014 John 3:16 (Love)\n") << QStringList() << three;
    // An r of 0.99 over three records gives 2.97, so the record at index 2 is drawn, the last one.
    QTest::newRow("verse trims texts and turns CR LF into LF")
        << QStringList{"--verse"} << 0.99f << three << none << 0
        << QByteArray("They that wait,\nrenew\n\u2014 Isaiah 40:31 (hope)\n") << QStringList() << three;
    QTest::newRow("verse without a topic has no parentheses")
        << QStringList{"--verse"} << 0.0f << list({kNoTopic}) << none << 0
        << QByteArray("Whither thou goest\n\u2014 Ruth 1:16\n") << QStringList() << list({kNoTopic});
    // Only the control characters themselves go: ESC, NUL and U+0081 are dropped, but the [31m
    // after the ESC stays as plain text and the tab is kept. Without this a stored text could
    // change the colours of the user's terminal.
    QTest::newRow("verse leaves out control characters")
        << QStringList{"--verse"} << 0.0f
        << list({makeRecord("Acts", 2, 1, QStringLiteral("a\u001B[31mb\u0000c\u0081d\te"), "x")}) << none << 0
        << QByteArray("a[31mbcd\te\n\u2014 Acts 2:1 (x)\n") << QStringList()
        << list({makeRecord("Acts", 2, 1, QStringLiteral("a\u001B[31mb\u0000c\u0081d\te"), "x")});
    // The stored topic is "  hope " and the one asked for is HOPE, so they meet only if the blanks
    // are trimmed and the case is ignored.
    QTest::newRow("topic ignores letter case and blanks")
        << QStringList{"--verse", "--topic", "HOPE"} << 0.0f << three << none << 0
        << QByteArray("They that wait,\nrenew\n\u2014 Isaiah 40:31 (hope)\n") << QStringList() << three;
    QTest::newRow("topic picks among its records only")
        << QStringList{"--verse", "--topic=love"} << 0.99f << list({kComfort, kLove, kHope, kLove}) << none << 0
        << QByteArray("For God so loved the world\n\u2014 John 3:16 (Love)\n") << QStringList()
        << list({kComfort, kLove, kHope, kLove});
    // The message repeats the topic as it was typed. It differs from the one for a list without
    // any verse, because here there are verses under other topics.
    QTest::newRow("topic with no record")
        << QStringList{"--verse", "--topic", "Joy"} << 0.0f << three << none << 1 << QByteArray()
        << QStringList{QStringLiteral("morningquill: no verse in %1 has the topic \u201CJoy\u201D").arg(listName)} << three;
    QTest::newRow("empty list")
        << QStringList{"--verse"} << 0.0f << QByteArray("") << none << 1 << QByteArray()
        << QStringList{noVerse} << QByteArray("");
    // Null before and null after: asking for a verse must not leave an empty list behind in the
    // folder.
    QTest::newRow("missing list is empty and is not created")
        << QStringList{"--verse"} << 0.0f << none << none << 1 << QByteArray()
        << QStringList{noVerse} << none;
    // r 0.5 picks the second of the two entries with a text; among all five it would
    // pick the third, which has none.
    const QByteArray someBlank = list({kBlank, kLove, kOnlyBreaks, kNulBytes, kComfort});
    QTest::newRow("verse picks among the entries with a text")
        << QStringList{"--verse"} << 0.5f << someBlank << none << 0
        << QByteArray("The LORD is my shepherd\n\u2014 Psalms 23:1 (Comfort)\n") << QStringList() << someBlank;
    // Four ways of having no text. The list is not empty, yet the user gets the same message as
    // for an empty one, and the records stay in the file.
    const QByteArray allBlank = list({kBlank, kNulBytes, kOnlyBreaks, kOnlyControls});
    QTest::newRow("no entry with a text is as an empty list")
        << QStringList{"--verse"} << 0.0f << allBlank << none << 1 << QByteArray() << QStringList{noVerse} << allBlank;
    // The entry of John has a text but another topic, and the two under hope have none. The answer
    // must therefore be that the topic has no verse, not that the list has none.
    const QByteArray hopeBlank = list({kOnlyBreaks, kLove, kOnlyControls});
    QTest::newRow("topic whose entries have no text")
        << QStringList{"--verse", "--topic", "hope"} << 0.0f << hopeBlank << none << 1 << QByteArray()
        << QStringList{QStringLiteral("morningquill: no verse in %1 has the topic \u201Chope\u201D").arg(listName)}
        << hopeBlank;
    // A no-break space alone is no text, as kOnlyControls shows, but here it comes before letters
    // and is printed along with them. The blank record ahead of it is passed over, so r 0 gives
    // the second record.
    const QByteArray accented = list({kBlank, makeRecord("Ps", 1, 1, QStringLiteral("\u00A0\u00C9\u00E9"), "")});
    QTest::newRow("a text of letters past ASCII is a text")
        << QStringList{"--verse"} << 0.0f << accented << none << 0
        << QByteArray("\u00A0\u00C9\u00E9\n\u2014 Ps 1:1\n") << QStringList() << accented;
    // Four bytes are too few for a record. If they were counted as one, r 0.99 would draw the
    // second of two (1.98, so index 1) and show the tail instead of John. The tail also has to be
    // there afterwards.
    QTest::newRow("short tail is no record")
        << QStringList{"--verse"} << 0.99f << list({kLove}) + "tail" << none << 0
        << QByteArray("For God so loved the world\n\u2014 John 3:16 (Love)\n") << QStringList() << list({kLove}) + "tail";

    QTest::newRow("version") << QStringList{"--version"} << 0.0f << three << none << 0
                             << QByteArray("morningquill 1.1\n") << QStringList() << three;
    QTest::newRow("short version") << QStringList{"-v"} << 0.0f << three << none << 0
                                   << QByteArray("morningquill 1.1\n") << QStringList() << three;
    // Every wrong command line gets one line: the program's name, the reason in lower
    // case naming the option as typed, and where the options are listed.
    const auto wrong = [&](const char *name, const QStringList &arguments, const QString &reason) {
        // All rows made here expect status 2, nothing on standard output and an untouched list, so
        // a wrong command line is refused before anything is done.
        QTest::newRow(name) << arguments << 0.0f << three << none << 2 << QByteArray()
                            << QStringList{QStringLiteral("morningquill: ") + reason + seeHelp} << three;
    };
    wrong("unknown option", {"--verses"}, QStringLiteral("unknown option \u201C--verses\u201D"));
    // The option is named without its value: the part from the equals sign on is left out of the
    // message.
    wrong("unknown option with a value", {"--bogus=1"}, QStringLiteral("unknown option \u201C--bogus\u201D"));
    wrong("unknown short option", {"-x"}, QStringLiteral("unknown option \u201C-x\u201D"));
    // The argument is named whole. It begins with -v, which is the short form of --version, but it
    // is not taken apart into single letters.
    wrong("long option with one dash", {"-verse"}, QStringLiteral("unknown option \u201C-verse\u201D"));
    wrong("value for an option without one", {"--verse=yes"}, QStringLiteral("--verse takes no value"));
    wrong("missing topic", {"--verse", "--topic"}, QStringLiteral("--topic needs a topic to draw from"));
    wrong("no action", {"--topic", "x"}, QStringLiteral("--topic needs --verse or --notify"));
    // The two dashes only end the options. With nothing after them there is no action, and the
    // message lists the actions there are.
    wrong("nothing to do", {"--"},
          QStringLiteral("say what to do: --verse, --notify, --export FILE, --import FILE or --autostart on|off"));
    // The two names in this message come in a fixed order, not in the order typed: the row for
    // --autostart on --verse further down also names --verse first.
    wrong("two actions", {"--verse", "--export", "-"}, QStringLiteral("--verse and --export cannot be given together"));
    wrong("topic with export", {"--export", "-", "--topic", "x"},
          QStringLiteral("--topic goes with --verse or --notify, not with --export"));
    wrong("option twice", {"--verse", "--verse"}, QStringLiteral("--verse is given more than once"));
    wrong("stray argument", {"--verse", "Love"}, QStringLiteral("unexpected argument \u201CLove\u201D"));
    // A lone dash means the terminal only as the value of --export or --import. Standing by itself
    // it is an argument like any other.
    wrong("a dash alone is an argument", {"--verse", "-"}, QStringLiteral("unexpected argument \u201C-\u201D"));
    wrong("nothing after -- is an option", {"--verse", "--", "--notify"},
          QStringLiteral("unexpected argument \u201C--notify\u201D"));
    wrong("missing file name", {"--import"}, QStringLiteral("--import needs a file name, or - for the terminal"));
    // An empty name is refused like one left out, also in the form with the equals sign below, so
    // no attempt is made to open a file without a name.
    wrong("empty file name", {"--export", ""}, QStringLiteral("--export needs a file name, or - for the terminal"));
    wrong("empty file name after an equals sign", {"--export="},
          QStringLiteral("--export needs a file name, or - for the terminal"));

    wrong("autostart takes on or off", {"--autostart", "yes"},
          QStringLiteral("--autostart takes on or off, not \u201Cyes\u201D"));
    wrong("autostart without on or off", {"--autostart"}, QStringLiteral("--autostart needs on or off"));
    // Switching the login entry off leaves nothing for --notify to describe, so the pair is
    // refused rather than --notify being ignored.
    wrong("autostart off with notify", {"--autostart", "off", "--notify"},
          QStringLiteral("--notify goes with --autostart on, not with --autostart off"));
    wrong("autostart with verse", {"--autostart", "on", "--verse"},
          QStringLiteral("--verse and --autostart cannot be given together"));
    // With --autostart on, a topic has a use only for the notification shown at login. The message
    // is the same one that --export gets.
    wrong("autostart with a topic but no notify", {"--autostart", "on", "--topic", "Hope"},
          QStringLiteral("--topic goes with --verse or --notify, not with --autostart"));

    // Rows end in CR LF, and a field is quoted only where it must be, here for its comma and line
    // break. Trailing blanks are not written but leading ones are, so "  hope " comes out as two
    // blanks and hope. Records come in the list's order, not sorted.
    QTest::newRow("export to standard output")
        << QStringList{"--export", "-"} << 0.0f << three << none << 0
        << QByteArray("book,chapter,verse,text,topic,hidden\r\n"
                      "John,3,16,For God so loved the world,Love,7\r\n"
                      "Psalms,23,1,The LORD is my shepherd,Comfort,0\r\n"
                      "Isaiah,40,31,\"  They that wait,\r\nrenew\",\"  hope\",-3\r\n")
        << QStringList() << three;
    // The export would put CSV text in the place of the records it is reading, so it is refused
    // with status 1 and the list keeps its bytes.
    QTest::newRow("export over the list itself is refused")
        << QStringList{"--export", "%FOLDER%/Pellan.Dat"} << 0.0f << three << none << 1 << QByteArray()
        << QStringList{"morningquill: \u201C%FOLDER%/Pellan.Dat\u201D is the list itself; export it to another file"} << three;

    // The two blanks before hope sort ahead of the letters, which gives the order hope, Comfort,
    // Love. The CSV text lacks the trailing blanks of kHope, yet the stored record is the same, so
    // blanks at the end of a field make no difference to its bytes.
    QTest::newRow("import adds the rows and sorts by topic")
        << QStringList{"--import", "%FOLDER%/in.csv"} << 0.0f << list({kLove})
        << QByteArray("book,chapter,verse,text,topic,hidden\r\n"
                      "Psalms,23,1,The LORD is my shepherd,Comfort,0\r\n"
                      "Isaiah,40,31,\"  They that wait,\r\nrenew\",\"  hope\",-3\r\n")
        << 0 << QByteArray("Added 2 records to the list \u201C%FOLDER%/Pellan.Dat\u201D.\n") << QStringList()
        << list({kHope, kComfort, kLove});
    // The names in the header are matched without regard to case or to the blanks around them, and
    // the byte order mark must not become part of the first name. Without a hidden column the
    // number is 0. The empty line at the end is no row and is not reported as one passed over.
    QTest::newRow("import takes columns in any order, hidden missing, LF line ends")
        << QStringList{"--import", "%FOLDER%/in.csv"} << 0.0f << none
        << QByteArray("\xEF\xBB\xBFTopic, text ,VERSE,chapter,book\n"
                      "Love,For God so loved the world,16,3,John\n\n")
        << 0 << QByteArray("Added 1 record to the list \u201C%FOLDER%/Pellan.Dat\u201D.\n") << QStringList()
        << list({makeRecord("John", 3, 16, "For God so loved the world", "Love")});
    // All three records have the same topic, so only the rule for equal keys decides: the new rows
    // A and B keep their order and come before the record that was there already.
    QTest::newRow("import keeps the file's order within a topic, ahead of the list's")
        << QStringList{"--import", "%FOLDER%/in.csv"} << 0.0f << list({kComfort})
        << QByteArray("book,chapter,verse,text,topic\r\nA,1,1,,Comfort\r\nB,1,1,,Comfort\r\n")
        << 0 << QByteArray("Added 2 records to the list \u201C%FOLDER%/Pellan.Dat\u201D.\n") << QStringList()
        << list({makeRecord("A", 1, 1, "", "Comfort"), makeRecord("B", 1, 1, "", "Comfort"), kComfort});
    // A half is rounded to the even neighbour, so 2.5 becomes 2 and 3.5 becomes 4. Blanks around a
    // number are ignored, an empty number is 0, and both ends of the 16-bit range are taken. The
    // empty topic sorts before b.
    QTest::newRow("import numbers follow the edit fields' rule")
        << QStringList{"--import", "%FOLDER%/in.csv"} << 0.0f << none
        << QByteArray("book,chapter,verse,text,topic,hidden\r\nA, 2.5 ,3.5,,,-32768\r\nB,,  7,,b,32767\r\n")
        << 0 << QByteArray("Added 2 records to the list \u201C%FOLDER%/Pellan.Dat\u201D.\n") << QStringList()
        << list({makeRecord("A", 2, 4, "", "", -32768), makeRecord("B", 0, 7, "", "b", 32767)});
    // The three bytes E2 90 80 are U+2400, the visible sign for NUL, which comes to lie as a zero
    // byte after the A. The euro sign shows that a character past ASCII is stored in the list's
    // own character set.
    QTest::newRow("import stores the NUL sign as a NUL byte")
        << QStringList{"--import", "%FOLDER%/in.csv"} << 0.0f << none
        << QByteArray("book,chapter,verse,text,topic\r\nA\xE2\x90\x80,1,1,\xE2\x82\xAC,\r\n")
        << 0 << QByteArray("Added 1 record to the list \u201C%FOLDER%/Pellan.Dat\u201D.\n") << QStringList()
        << list({makeRecord(QStringLiteral("A\u0000"), 1, 1, QStringLiteral("\u20AC"), "")});
    // A text that is too long does not stop the import: the status is 0 and the record is added,
    // with the loss told on the error side. "First Chronicles!" has 17 characters, and the first
    // 15 give "First Chronicle".
    QTest::newRow("import reports texts that are cut")
        << QStringList{"--import", "%FOLDER%/in.csv"} << 0.0f << none
        << QByteArray("book,chapter,verse,text,topic\r\nFirst Chronicles!,1,1,,\r\n")
        << 0 << QByteArray("Added 1 record to the list \u201C%FOLDER%/Pellan.Dat\u201D.\n")
        << QStringList{"morningquill: these texts of \u201C%FOLDER%/in.csv\u201D are longer than their fields and are stored cut:",
                       "line 2: the book has 17 characters and is cut to 15"}
        << list({makeRecord("First Chronicle", 1, 1, "", "")});
    // The byte order mark says the file is UTF-8, so the byte that is not stays wrong
    // rather than the file being read as Windows-1252.
    QTest::newRow("import with bad rows writes nothing and lists them")
        << QStringList{"--import", "%FOLDER%/in.csv"} << 0.0f << list({kLove})
        << QByteArray("\xEF\xBB\xBF" "book,chapter,verse,text,topic\r\n"
                      "A,12a,1,,\r\n"
                      "B,1,40000,\"two\r\nlines\",\r\n"
                      "C,1,1,,\xF0\x9F\x98\x80\r\n"
                      "D,1,1\r\n"
                      "E,1,1,ok,fine\r\n"
                      "F,1,1,a\"b,\r\n"
                      "G,1,1,\xFF,\r\n")
        << 1 << QByteArray()
        << QStringList{"morningquill: nothing was added to the list; these lines of \u201C%FOLDER%/in.csv\u201D are wrong:",
                       "line 2: the chapter \u201C12a\u201D is not a whole number from -32768 to 32767",
                       "line 3: the verse \u201C40000\u201D is not a whole number from -32768 to 32767",
                       "line 5: the topic holds \u201C\U0001F600\u201D (U+1F600), which the list cannot store",
                       "line 6: 3 fields where the header has 5",
                       "line 8: a quote inside a field that is not quoted",
                       "line 9: the text is not UTF-8 text"}
        << list({kLove});
    // A NUL byte is written as its sign; a NUL character of its own is refused, and the
    // first character the list cannot hold is the one named.
    QTest::newRow("import refuses a NUL character of its own")
        << QStringList{"--import", "%FOLDER%/in.csv"} << 0.0f << list({kLove})
        << QByteArray("book,chapter,verse,text,topic\r\nA,1,1,a\0b\xE2\x90\x80,\r\nB,1,1,\xE2\x84\x96\0,\r\n", 59)
        << 1 << QByteArray()
        << QStringList{"morningquill: nothing was added to the list; these lines of \u201C%FOLDER%/in.csv\u201D are wrong:",
                       "line 2: the text holds U+0000, which the list cannot store",
                       "line 3: the text holds \u201C\u2116\u201D (U+2116), which the list cannot store"}
        << list({kLove});
    // The line named is the one where the quote opens, not the end of the file where its lack is
    // noticed, since the opening quote is what the user has to look for.
    QTest::newRow("import of a quote that never ends")
        << QStringList{"--import", "%FOLDER%/in.csv"} << 0.0f << list({kLove})
        << QByteArray("book,chapter,verse,text,topic\r\nA,1,1,\"open,\r\n") << 1 << QByteArray()
        << QStringList{"morningquill: nothing was added to the list; these lines of \u201C%FOLDER%/in.csv\u201D are wrong:",
                       "line 2: a quoted field starts here and never ends"}
        << list({kLove});
    // Both findings about the header are listed, the unknown name and the absent column. The row
    // below it is not judged, because without a full header its fields have no meaning.
    QTest::newRow("import with a header that lacks a column")
        << QStringList{"--import", "%FOLDER%/in.csv"} << 0.0f << list({kLove})
        << QByteArray("book,chapter,verse,text,notes\r\nA,1,1,,\r\n") << 1 << QByteArray()
        << QStringList{"morningquill: nothing was added to the list; these lines of \u201C%FOLDER%/in.csv\u201D are wrong:",
                       "line 1: the header names a column \u201Cnotes\u201D; the columns are book, chapter, verse, text, topic and hidden",
                       "line 1: the header has no column topic"}
        << list({kLove});
    // The file is there but has no bytes, so it can be read and then fails for want of a header,
    // unlike the row below, where the file cannot be opened at all.
    QTest::newRow("import of an empty file")
        << QStringList{"--import", "%FOLDER%/in.csv"} << 0.0f << list({kLove}) << QByteArray("") << 1 << QByteArray()
        << QStringList{"morningquill: nothing was added to the list; these lines of \u201C%FOLDER%/in.csv\u201D are wrong:",
                       "line 1: there is no header row naming the columns"}
        << list({kLove});
    // No in.csv is written either, as its column is null. The reason after the colon is the
    // system's own error text.
    QTest::newRow("import of a missing file")
        << QStringList{"--import", "%FOLDER%/none.csv"} << 0.0f << list({kLove}) << none << 1 << QByteArray()
        << QStringList{"morningquill: cannot read \u201C%FOLDER%/none.csv\u201D: No such file or directory"} << list({kLove});

    // CSV as spreadsheets write it.
    const QString added = QStringLiteral("Added %1 to the list \u201C%FOLDER%/Pellan.Dat\u201D.\n");
    // The first error line whenever the CSV file itself is wrong; the lines after it each name one
    // line of the file.
    const QString wrongLines =
        QStringLiteral("morningquill: nothing was added to the list; these lines of \u201C%FOLDER%/in.csv\u201D are wrong:");
    // A remark for the user that follows the "Added" line on standard output. It is no error, so
    // the error lines stay empty and the status is 0.
    const QString readAs1252 = QStringLiteral("\u201C%FOLDER%/in.csv\u201D is not UTF-8 text, so it was read as Windows-1252.\n");
    const QString header = QStringLiteral("book,chapter,verse,text,topic");
    // Four rows are passed over: the one before the header, the two between A and B, and the last.
    // A quoted empty field counts as empty, and the last row may have eight fields where the
    // header has five, because the number of fields is not held against an empty row.
    QTest::newRow("import passes over rows whose every field is empty")
        << QStringList{"--import", "%FOLDER%/in.csv"} << 0.0f << none
        << csvLines({",,,,", header.toUtf8(), "A,1,1,t,T", ",,,,", "\"\",,,,", "B,2,2,u,T", ",,,,,,,"}) << 0
        << (added.arg("2 records") + "4 rows with every field empty were passed over.\n").toUtf8() << QStringList()
        << list({makeRecord("A", 1, 1, "t", "T"), makeRecord("B", 2, 2, "u", "T")});
    // Nothing to add is a success, but the list is not created for it: it is absent before and
    // after. The singular wording for one row is checked as well.
    QTest::newRow("import counts one row passed over")
        << QStringList{"--import", "%FOLDER%/in.csv"} << 0.0f << none << csvLines({header.toUtf8(), ",,,,"}) << 0
        << QStringLiteral("\u201C%FOLDER%/in.csv\u201D holds no rows; the list \u201C%FOLDER%/Pellan.Dat\u201D is unchanged.\n"
                          "1 row with every field empty was passed over.\n")
               .toUtf8()
        << QStringList() << none;
    // Only ASCII comes before the first byte that is not UTF-8, so the reading goes on in
    // Windows-1252 from there.
    QTest::newRow("import reads a file that is not UTF-8 as Windows-1252")
        << QStringList{"--import", "%FOLDER%/in.csv"} << 0.0f << none
        << csvLines({header.toUtf8(), "A,1,1,plain,T", "B,1,2,\x93" "caf\xE9\x94 \x80,T\xFF"}) << 0
        << (added.arg("2 records") + readAs1252).toUtf8() << QStringList()
        << list({makeRecord("A", 1, 1, "plain", "T"), makeRecord("B", 1, 2, QStringLiteral("\u201C" "caf\u00E9\u201D \u20AC"),
                                                                    QStringLiteral("T\u00FF"))});
    // UTF-8 beyond ASCII before it: the whole file is read again, and the first row's two
    // bytes are two characters.
    QTest::newRow("import reads the whole file as Windows-1252 when UTF-8 comes first")
        << QStringList{"--import", "%FOLDER%/in.csv"} << 0.0f << none
        << csvLines({header.toUtf8(), "A,1,1,caf\xC3\xA9,T", "B,1,2,caf\xE9,T"}) << 0
        << (added.arg("2 records") + readAs1252).toUtf8() << QStringList()
        << list({makeRecord("A", 1, 1, QStringLiteral("caf\u00C3\u00A9"), "T"),
                 makeRecord("B", 1, 2, QStringLiteral("caf\u00E9"), "T")});
    QTest::newRow("import refuses bytes that are neither UTF-8 nor Windows-1252")
        << QStringList{"--import", "%FOLDER%/in.csv"} << 0.0f << list({kLove})
        << csvLines({header.toUtf8(), "A,1,1,a\x81" "b,T", "B,\x9D,1,\xE9,\x8F"}) << 1 << QByteArray()
        << QStringList{wrongLines, "line 2: the text is neither UTF-8 nor Windows-1252 text",
                       "line 3: the chapter is neither UTF-8 nor Windows-1252 text; the topic is neither UTF-8 nor "
                       "Windows-1252 text"}
        << list({kLove});
    // Both byte orders must give the same record and the same remark, so only the encoding differs
    // between the two rows.
    for (const auto &[encoding, name] : {std::pair{QStringConverter::Utf16LE, "little-endian"},
                                         std::pair{QStringConverter::Utf16BE, "big-endian"}}) {
        QTest::addRow("import reads %s UTF-16 with its byte order mark", name)
            << QStringList{"--import", "%FOLDER%/in.csv"} << 0.0f << none
            << utf16(QStringLiteral("book,chapter,verse,text,topic\r\nJohn,1,14,\u201CGrace\u201D \u2014 caf\u00E9 \u20AC,Love\r\n"),
                     encoding)
            << 0
            << (added.arg("1 record") + QStringLiteral("\u201C%FOLDER%/in.csv\u201D was read as UTF-16 text.\n")).toUtf8()
            << QStringList()
            << list({makeRecord("John", 1, 14, QStringLiteral("\u201CGrace\u201D \u2014 caf\u00E9 \u20AC"), "Love")});
    }
    // The UTF-32 mark FF FE 00 00 begins with the UTF-16 mark FF FE, so the longer one has to be
    // looked for first, or this file would be read as UTF-16 full of NUL characters. The length 12
    // is given because the bytes hold zeros, at which a plain C string would end.
    QTest::newRow("import refuses UTF-32 by its name")
        << QStringList{"--import", "%FOLDER%/in.csv"} << 0.0f << list({kLove})
        << QByteArray("\xFF\xFE\0\0b\0\0\0o\0\0\0", 12) << 1 << QByteArray()
        << QStringList{wrongLines, "line 1: the file is UTF-32 text, which an import does not read; save it as UTF-8"}
        << list({kLove});
    // A header may end in empty columns. The first row fills them with empty fields and has eight,
    // the second stops at six, and both are accepted.
    QTest::newRow("import takes empty columns after the header's last")
        << QStringList{"--import", "%FOLDER%/in.csv"} << 0.0f << none
        << csvLines({"book,chapter,verse,text,topic,hidden,,", "A,1,1,t,T,5,,", "B,1,2,u,T,6"}) << 0
        << added.arg("2 records").toUtf8() << QStringList()
        << list({makeRecord("A", 1, 1, "t", "T", 5), makeRecord("B", 1, 2, "u", "T", 6)});
    // The header has seven columns, the last two without a name. The x stands in the seventh, and
    // dropping it unseen would lose data, so the import is refused.
    QTest::newRow("import refuses text under an empty column of the header")
        << QStringList{"--import", "%FOLDER%/in.csv"} << 0.0f << list({kLove})
        << csvLines({"book,chapter,verse,text,topic,,", "A,1,1,t,T,,", "B,1,1,t,T,,x"}) << 1 << QByteArray()
        << QStringList{wrongLines, "line 3: field 7 holds text, but the header names no column for it"} << list({kLove});
    // The header is recognised in spite of the semicolons, so the user gets this one cause instead
    // of six column names reported as absent. The row below it is not judged.
    QTest::newRow("import of columns separated by semicolons")
        << QStringList{"--import", "%FOLDER%/in.csv"} << 0.0f << list({kLove})
        << csvLines({"book;chapter;verse;text;topic;hidden", "John;3;16;For God so loved the world;Love;0"}) << 1
        << QByteArray()
        << QStringList{wrongLines, "line 1: the columns are separated by semicolons; they must be separated by commas"}
        << list({kLove});
    // Text after a closing quote once made the rest of its line a row of its own, one line
    // further on, so every later line was named one too far.
    QTest::newRow("import names the lines after text that follows a closing quote")
        << QStringList{"--import", "%FOLDER%/in.csv"} << 0.0f << list({kLove})
        << csvLines({header.toUtf8(), "\"John\"x,1,1,t,T", "B,x,1,,"}) << 1 << QByteArray()
        << QStringList{wrongLines, "line 2: text follows the closing quote of a field",
                       "line 3: the chapter \u201Cx\u201D is not a whole number from -32768 to 32767"}
        << list({kLove});

    // Limits that keep a hostile file from taking the memory or the time it asks for.
    const qsizetype longest = 8192;
    // The six characters before the text, the 8184 of the text and the two after it make 8192, the
    // greatest length allowed; the CR LF is not counted. The row is accepted and its text then cut
    // to the 400 characters of the field.
    QTest::newRow("import takes a row of the longest length")
        << QStringList{"--import", "%FOLDER%/in.csv"} << 0.0f << none
        << csvLines({header.toUtf8(), "A,1,1," + QByteArray(longest - 8, 'x') + ",T"}) << 0
        << added.arg("1 record").toUtf8()
        << QStringList{"morningquill: these texts of \u201C%FOLDER%/in.csv\u201D are longer than their fields and are stored cut:",
                       QStringLiteral("line 2: the text has %1 characters and is cut to 400").arg(longest - 8)}
        << list({makeRecord("A", 1, 1, QString(400, u'x'), "T")});
    // One x more than above gives 8193. The findings from before the long row are still listed,
    // but row C is wrong too and goes unnamed, because reading ends here.
    QTest::newRow("import stops at a row longer than any")
        << QStringList{"--import", "%FOLDER%/in.csv"} << 0.0f << list({kLove})
        << csvLines({header.toUtf8(), "B,x,1,,", "A,1,1," + QByteArray(longest - 7, 'x') + ",T", "C,x,1,,"}) << 1
        << QByteArray()
        << QStringList{wrongLines, "line 2: the chapter \u201Cx\u201D is not a whole number from -32768 to 32767",
                       "line 3: the row is longer than the 8192 bytes a row may have; nothing after it was read"}
        << list({kLove});
    // Inside an open quote line breaks belong to the field, so the row would go on through the
    // 24576 characters below it. The limit on the row's length ends the search, and the line named
    // is again the one where the quote opened.
    QTest::newRow("import stops at a quote that does not end within a row")
        << QStringList{"--import", "%FOLDER%/in.csv"} << 0.0f << list({kLove})
        << csvLines({header.toUtf8(), "A,1,1,\"open", QByteArray(3 * longest, 'x'), "B,1,1,,"}) << 1 << QByteArray()
        << QStringList{wrongLines, "line 2: a quoted field starts on this row and does not end within the 8192 bytes a row "
                                   "may have; nothing after it was read"}
        << list({kLove});
    QTest::newRow("import stops after a million lines")
        << QStringList{"--import", "%FOLDER%/in.csv"} << 0.0f << list({kLove})
        << header.toUtf8() + "\r\n" + QByteArray(999'999, '\n') + "A,1,1,,\n" << 1 << QByteArray()
        << QStringList{wrongLines, "line 1000001: there are more than 1000000 lines, more than one import reads; nothing "
                                   "after line 1000000 was read"}
        << list({kLove});
}

// Sets up the folder for one row, runs the command line and compares all that the run may have
// changed.
void TestCommandLine::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(float, random);
    QFETCH(QByteArray, listBefore);
    QFETCH(QByteArray, csv);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QStringList, err);
    QFETCH(QByteArray, listAfter);

    Folder folder;
    // Null leaves the file out, while an array that is empty but not null writes a file of no
    // bytes. Rows test both cases, so this has to ask isNull and not isEmpty.
    if (!listBefore.isNull())
        writeFileBytes(folder.list(), listBefore);
    if (!csv.isNull())
        writeFileBytes(folder.path(QStringLiteral("in.csv")), csv);

    const Result result = run(folder, arguments, random);
    // The expected text gets the real path only now, as the folder did not exist when the row was
    // made.
    out.replace("%FOLDER%", folder.dir.path().toUtf8());
    for (QString &line : err)
        line.replace(QStringLiteral("%FOLDER%"), folder.dir.path());
    // A failed QCOMPARE leaves the test at once. With the error lines compared first, a run that
    // went wrong shows its own message and not just a status that differs.
    QCOMPARE(result.err, err);
    QCOMPARE(result.out, out);
    QCOMPARE(result.status, status);
    // Tells whether the list exists before it is read, so a list that was made or lost without
    // reason fails here, also in rows that expect no file.
    QCOMPARE(QFile::exists(folder.list()), !listAfter.isNull());
    if (!listAfter.isNull())
        QCOMPARE(readFileBytes(folder.list()), listAfter);
}

// The list while another copy of the program has it open in its editor, and a list the
// user may read but not write. Reading it works as ever; an import is refused and nothing
// in the folder changes.
enum class Guard { EditorOpenElsewhere, ImportElsewhere, ReadOnlyList };

// Reading actions must give the same result under a guard as without one. An import must fail with
// status 1 and a message that says which of the three guards is in the way.
void TestCommandLine::guardedList_data()
{
    QTest::addColumn<Guard>("guard");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QStringList>("err");

    const QByteArray verse("For God so loved the world\n\u2014 John 3:16 (Love)\n");
    const QByteArray csv("book,chapter,verse,text,topic,hidden\r\nJohn,3,16,For God so loved the world,Love,7\r\n");
    const QStringList import{"--import", "%FOLDER%/in.csv"};
    // The import by another process appears only in an import row further down; the two reading
    // actions are tried against the editor's lock and the read-only list.
    for (const auto &[guard, name] : {std::pair{Guard::EditorOpenElsewhere, "editor open elsewhere"},
                                      std::pair{Guard::ReadOnlyList, "read-only list"}}) {
        QTest::addRow("%s, verse", name) << guard << QStringList{"--verse"} << 0 << verse << QStringList();
        QTest::addRow("%s, export", name) << guard << QStringList{"--export", "-"} << 0 << csv << QStringList();
    }
    // The two kinds of lock give two messages, since the user can close an editor window but has
    // only to wait for another import.
    QTest::newRow("editor open elsewhere, import")
        << Guard::EditorOpenElsewhere << import << 1 << QByteArray()
        << QStringList{"morningquill: the verse list is open for editing in another Morningquill window"};
    QTest::newRow("import elsewhere, import")
        << Guard::ImportElsewhere << import << 1 << QByteArray()
        << QStringList{"morningquill: another import is adding to the verse list, so nothing was added; try again once it "
                       "has finished"};
    QTest::newRow("read-only list, import")
        << Guard::ReadOnlyList << import << 1 << QByteArray()
        << QStringList{"morningquill: could not import into \u201CPellan.Dat\u201D in the folder \u201C%FOLDER%\u201D: "
                       "you may read this list but not change it, so nothing was added"};
}

// Puts the guard in place, runs the row and checks that neither the list nor the set of files in
// the folder has changed.
void TestCommandLine::guardedList()
{
    QFETCH(Guard, guard);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QStringList, err);

    Folder folder;
    const QByteArray before = list({kLove});
    writeFileBytes(folder.list(), before);
    // A book longer than its field: an import that adds nothing stores nothing cut, and
    // says nothing of it.
    writeFileBytes(folder.path(QStringLiteral("in.csv")), "book,chapter,verse,text,topic\r\nFirst Chronicles!,1,16,,\r\n");
    // Another copy of the program, as a process of its own, holding the editor's lock.
    QProcess holder;
    // Two of the guards need a second process that holds a lock; the read-only list needs only its
    // file mode changed.
    const bool held = guard == Guard::EditorOpenElsewhere || guard == Guard::ImportElsewhere;
    if (held) {
        // The helper program gets the folder whose list it is to lock. The extra word import makes
        // it hold the lock as an import does and not as the editor.
        QStringList holderArguments{folder.dir.path()};
        if (guard == Guard::ImportElsewhere)
            holderArguments << QStringLiteral("import");
        holder.start(QStringLiteral(EDIT_LOCK_HOLDER), holderArguments);
        QVERIFY(holder.waitForStarted());
        // The helper prints "locked" once it has the lock, and the run must not start before that.
        // Without the wait the import could come first and succeed.
        QVERIFY(holder.waitForReadyRead());
        QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));
    } else {
        QFile::setPermissions(folder.list(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    // Listed after the lock is taken or the mode changed, so whatever the helper made by then
    // counts as there before. Hidden files are included, so that a temporary file with a leading
    // dot is noticed too.
    const QStringList entries = QDir(folder.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    Result result;
    {
        // A process with root's rights may write to a file whatever its mode, and then the
        // read-only rows would prove nothing. The test therefore goes on only if the guard is
        // active, and the block confines it to the run itself.
        ObeyFilePermissions obey;
        QVERIFY(obey.active());
        result = run(folder, arguments);
    }
    // The helper keeps its lock until its standard input ends, so closing the channel after the
    // run lets it finish. Waiting for that keeps the process from living on past the folder.
    if (held) {
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished());
    }
    for (QString &line : err)
        line.replace(QStringLiteral("%FOLDER%"), folder.dir.path());
    QCOMPARE(result.err, err);
    QCOMPARE(result.out, out);
    QCOMPARE(result.status, status);
    // An import that is refused must not leave even part of its work behind, so the list is
    // compared byte for byte and the folder name by name.
    QCOMPARE(readFileBytes(folder.list()), before);
    QCOMPARE(QDir(folder.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);
}

// What lies at the name given to --import and is no regular file gets one message at
// once: nothing waits for a writer, and nothing reads forever.
enum class NotAFile { NamedPipe, Folder, Device, Socket };

// Each row gives what lies at the path, the path itself and the reason expected in the message.
// Only the device has a path outside the test's folder.
void TestCommandLine::importReadsOnlyFiles_data()
{
    QTest::addColumn<NotAFile>("kind");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("reason");

    const QString notFile = QStringLiteral("it is %1, not a file; an import reads a file, or - for standard input");
    QTest::newRow("named pipe") << NotAFile::NamedPipe << "%FOLDER%/in.csv" << notFile.arg("a named pipe");
    // For a folder the reason is the system's own text, not the sentence that the other three
    // kinds share.
    QTest::newRow("folder") << NotAFile::Folder << "%FOLDER%/in.csv" << QStringLiteral("Is a directory");
    QTest::newRow("device") << NotAFile::Device << "/dev/zero" << notFile.arg("a device");
    QTest::newRow("socket") << NotAFile::Socket << "%FOLDER%/in.csv" << notFile.arg("a socket");
}

// Makes the object at the path, imports from it and expects a single error line with the list
// unchanged. Were the program to open or read it like a file, the pipe or the device could keep
// the test from ever ending.
void TestCommandLine::importReadsOnlyFiles()
{
    QFETCH(NotAFile, kind);
    QFETCH(QString, source);
    QFETCH(QString, reason);

    Folder folder;
    const QByteArray before = list({kLove});
    writeFileBytes(folder.list(), before);
    const QString csv = folder.path(QStringLiteral("in.csv"));
    // The system calls below take a path as bytes, so the name is turned into the encoding the
    // file system uses.
    const QByteArray native = QFile::encodeName(csv);
    // The value -1 marks that no descriptor is open. The variable hides the function of the same
    // name, so the call below has to be written ::socket.
    int socket = -1;
    switch (kind) {
    case NotAFile::NamedPipe:
        // No process ever opens the pipe for writing, so a plain open for reading would block here
        // for good.
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        break;
    case NotAFile::Folder:
        QVERIFY(QDir(folder.dir.path()).mkdir(QStringLiteral("in.csv")));
        break;
    // Nothing to make: /dev/zero is there already.
    case NotAFile::Device:
        break;
    case NotAFile::Socket: {
        socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(socket >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path goes into a small array of fixed length inside the address. Being strictly
        // shorter leaves room for the final NUL, which is there because the address was set to
        // zeros. A temporary folder with a very long path fails here instead of writing past the
        // array.
        QVERIFY(static_cast<std::size_t>(native.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
        // Binding is what makes the socket appear as a name in the folder. Nobody has to listen on
        // it for the import to meet it.
        QCOMPARE(::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        break;
    }
    }
    source.replace(QStringLiteral("%FOLDER%"), folder.dir.path());
    const Result result = run(folder, {QStringLiteral("--import"), source});
    // Closed only after the run, so the socket is still open while the import looks at it, and
    // before the checks, which may leave the test early.
    if (socket >= 0)
        ::close(socket);
    QCOMPARE(result.err, QStringList{QStringLiteral("morningquill: cannot read \u201C%1\u201D: %2").arg(source, reason)});
    QCOMPARE(result.status, 1);
    QVERIFY(result.out.isEmpty());
    QCOMPARE(readFileBytes(folder.list()), before);
}

// Input that is no file of a known length: standard input as a pipe or a device, and a
// file of one line far longer than memory should hold.
enum class Stream { Pipe, DevZeroOnStandardInput, HugeLineFile };

// Rows for input whose end cannot be known beforehand. Each one has to finish quickly and with a
// bounded amount read, whatever comes down the stream.
void TestCommandLine::importFromStreams_data()
{
    QTest::addColumn<Stream>("stream");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QStringList>("err");
    QTest::addColumn<QByteArray>("listAfter");

    const QByteArray before = list({kLove});
    const QString stdinWrong = QStringLiteral("morningquill: nothing was added to the list; these lines of standard input are wrong:");
    const QString tooLong = QStringLiteral("line 1: the row is longer than the 8192 bytes a row may have; nothing after it was read");
    // A pipe cannot be read twice: what came before the first byte that is not UTF-8
    // decides.
    QTest::newRow("pipe of Windows-1252 text")
        << Stream::Pipe << csvLines({"book,chapter,verse,text,topic", "A,1,1,caf\xE9,T"}) << 0
        << QByteArray("Added 1 record to the list \u201C%FOLDER%/Pellan.Dat\u201D.\n"
                      "standard input is not UTF-8 text, so it was read as Windows-1252.\n")
        << QStringList() << list({kLove, makeRecord("A", 1, 1, QStringLiteral("caf\u00E9"), "T")});
    QTest::newRow("pipe of UTF-8 and then bytes that are not")
        << Stream::Pipe << csvLines({"book,chapter,verse,text,topic", "A,1,1,caf\xC3\xA9,T", "B,1,1,caf\xE9,T"}) << 1
        << QByteArray() << QStringList{stdinWrong, "line 3: the text is not UTF-8 text"} << before;
    // The device never ends and never sends a line break, so only the limit on a row's length
    // stops the reading.
    QTest::newRow("/dev/zero on standard input")
        << Stream::DevZeroOnStandardInput << QByteArray() << 1 << QByteArray() << QStringList{stdinWrong, tooLong} << before;
    QTest::newRow("a file of one 2 GB line")
        << Stream::HugeLineFile << QByteArray() << 1 << QByteArray()
        << QStringList{"morningquill: nothing was added to the list; these lines of \u201C%FOLDER%/in.csv\u201D are wrong:",
                       tooLong}
        << before;
}

// Opens the stream a row asks for, runs the import and compares as commandLine does. The
// descriptor belongs to this test, not to the run.
void TestCommandLine::importFromStreams()
{
    QFETCH(Stream, stream);
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QStringList, err);
    QFETCH(QByteArray, listAfter);

    Folder folder;
    writeFileBytes(folder.list(), list({kLove}));
    int in = -1;
    // The two streams on standard input are imported through the dash; the huge file is read by
    // its name and changes these arguments.
    QStringList arguments{QStringLiteral("--import"), QStringLiteral("-")};
    switch (stream) {
    case Stream::Pipe: {
        // The first of the two is the end to read from, the second the end to write to. The
        // writing end is closed before the run, because a reader meets the end of a pipe only when
        // no writer is left.
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        // Far less than a pipe holds, so the write never waits for a reader.
        QVERIFY(bytes.size() < 4096);
        // All bytes are put into the pipe before the run starts, so no second thread is needed to
        // feed it. A short write would fail the comparison here.
        QCOMPARE(::write(ends[1], bytes.constData(), static_cast<std::size_t>(bytes.size())), bytes.size());
        ::close(ends[1]);
        in = ends[0];
        break;
    }
    case Stream::DevZeroOnStandardInput:
        in = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
        QVERIFY(in >= 0);
        break;
    case Stream::HugeLineFile: {
        // Sparse: two gigabytes of NUL bytes that take no room on the disk.
        QFile huge(folder.path(QStringLiteral("in.csv")));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // The shift is done in 64 bits: 2 shifted by 30 is 2147483648, one more than the largest
        // 32-bit signed number.
        QVERIFY(huge.resize(qint64(2) << 30));
        arguments = QStringList{QStringLiteral("--import"), huge.fileName()};
        break;
    }
    }
    // The arguments in the middle repeat the defaults of run, since the descriptor comes last. For
    // the huge file it is -1, which means no standard input.
    const Result result = run(folder, arguments, 0.0f, std::nullopt, QStringLiteral("/usr/bin/morningquill"), in);
    if (in >= 0)
        ::close(in);
    out.replace("%FOLDER%", folder.dir.path().toUtf8());
    for (QString &line : err)
        line.replace(QStringLiteral("%FOLDER%"), folder.dir.path());
    QCOMPARE(result.err, err);
    QCOMPARE(result.out, out);
    QCOMPARE(result.status, status);
    QCOMPARE(readFileBytes(folder.list()), listAfter);
}

// Checks that a notification splits the verse otherwise than the terminal does: the reference with
// the topic is the summary, without the em dash, and the trimmed text is the body. Nothing is
// printed.
void TestCommandLine::notifyShowsThePickedVerse()
{
    Folder folder;
    // The first entry of the topic has no text, so the pick at r 0 is the second.
    writeFileBytes(folder.list(), list({kComfort, kOnlyBreaks, kHope}));
    const Result result = run(folder, {QStringLiteral("--notify"), QStringLiteral("--topic"), QStringLiteral("hope")});
    QCOMPARE(result.status, 0);
    QVERIFY(result.out.isEmpty());
    // Must come before the entries are indexed, as it leaves the test if there is none.
    QCOMPARE(result.notifications.size(), 1);
    QCOMPARE(result.notifications[0].appName, QStringLiteral("Morningquill"));
    QCOMPARE(result.notifications[0].icon, QStringLiteral("icon.png"));
    QCOMPARE(result.notifications[0].summary, QStringLiteral("Isaiah 40:31 (hope)"));
    QCOMPARE(result.notifications[0].body, QStringLiteral("They that wait,\nrenew"));
}

// The callback returns a reason instead of nullopt. That reason must reach the user as an error
// line after the program's name, with status 1.
void TestCommandLine::notifyWithoutServiceFails()
{
    Folder folder;
    writeFileBytes(folder.list(), list({kComfort}));
    const Result result = run(folder, {QStringLiteral("--notify")}, 0.0f, QStringLiteral("no notification service"));
    QCOMPARE(result.status, 1);
    QCOMPARE(result.err, QStringList{QStringLiteral("morningquill: no notification service")});
}

// The program's folder as an install lays it out beside the icon theme, or as the build
// tree has it with a copy of the icon beside the program. A folder name with a blank shows
// that the URI is encoded.
void TestCommandLine::notificationIconFollowsTheInstall_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("copyBeside");
    QTest::addColumn<QString>("icon");

    const QString appId = QStringLiteral("io.github.morningquill.Morningquill");
    // The name without a path is to be looked up in the icon theme. It also wins over a copy
    // beside the program, as the next row shows.
    QTest::newRow("installed: the theme's name") << true << false << appId;
    QTest::newRow("installed with a copy beside: the theme's name") << true << true << appId;
    // A name would not be found in the theme here, so the copy is given as a file URI with the
    // blank of the folder name written %20. The placeholder %ABOVE% is filled in once the folders
    // have been made.
    QTest::newRow("build tree: the copy's URI")
        << false << true << QStringLiteral("file://%ABOVE%/program%20folder/io.github.morningquill.Morningquill.png");
    QTest::newRow("no icon anywhere: the theme's name") << false << false << appId;
}

// Builds the folders of an install or of a build tree under a temporary prefix and asks
// notificationIcon what it would use for a program lying there.
void TestCommandLine::notificationIconFollowsTheInstall()
{
    QFETCH(bool, installed);
    QFETCH(bool, copyBeside);
    QFETCH(QString, icon);

    Folder prefix;
    // Symbolic links in the temporary path are resolved first, so that the comparisons with this
    // path below hold even where the system's temporary folder is itself a link.
    const QString canonicalPrefix = QDir(prefix.dir.path()).canonicalPath();
    // The program's folder lies as deep below the prefix as the icon's path climbs out of it.
    const QString fromProgram = QStringLiteral(MORNINGQUILL_ICON_FROM_PROGRAM);
    QString programPath = canonicalPrefix;
    // One folder is added for each step up but the last, and the program folder below is that last
    // one. With three steps up in the icon's path, two lib folders and the program folder lie
    // under the prefix, and the climb ends exactly at the prefix.
    for (qsizetype up = fromProgram.count(QStringLiteral("../")); up > 1; --up)
        programPath += QStringLiteral("/lib");
    const QDir program(programPath + QStringLiteral("/program folder"));
    QVERIFY(program.mkpath(QStringLiteral(".")));
    // Makes sure that the icon's path stays below the prefix, so that the test writes nothing
    // outside its temporary folder.
    QVERIFY(QDir::cleanPath(program.filePath(fromProgram)).startsWith(canonicalPrefix + u'/'));
    // Only the first four bytes of a PNG file: the test looks at the name that comes back, not at
    // a picture.
    const QByteArray png("\x89PNG");
    if (installed) {
        const QString themed = program.filePath(fromProgram);
        QVERIFY(QDir().mkpath(QFileInfo(themed).absolutePath()));
        writeFileBytes(themed, png);
    }
    if (copyBeside)
        writeFileBytes(program.filePath(QStringLiteral("io.github.morningquill.Morningquill.png")), png);
    // The folders above the program's have plain names of letters, digits and dashes.
    icon.replace(QStringLiteral("%ABOVE%"), programPath);
    // A row without any icon expects the theme's name as well, so the function has an answer even
    // where no file is found.
    QCOMPARE(notificationIcon(program.path()), icon);
}

namespace {

// Records that between them hold every byte value in every text field, at its start and
// its end, with quotes, commas, line breaks and leading blanks, and hidden numbers at both
// ends of their range. Two share a topic, so the order of equal keys is tested too.
QList<VerseRecord> everyByteRecords()
{
    QList<VerseRecord> records;
    // The steps of 15 match the 15 bytes of the book field, so the 18 records fill it with 0 to
    // 14, 15 to 29 and so on, up to a last one that starts at 255 and wraps round to 0.
    for (int first = 0; first < 256; first += 15) {
        VerseRecord record;
        // The numbers climb from -32768 by 1920 a record. The last would be 255 * 128 - 32768 =
        // -128; the added 32895 lifts it to 32767, so that the upper end of the range is reached
        // as well.
        record.hiddenNo = static_cast<qint16>(first * 128 - 32768 + (first == 255 ? 32767 - 255 * 128 + 32768 : 0));
        record.chapter = static_cast<qint16>(first - 128);
        record.verse = static_cast<qint16>(-first);
        for (std::size_t i = 0; i < record.book.Width; ++i)
            record.book.bytes()[i] = static_cast<uchar>(first + i);
        // The field is 400 bytes long, more than the 256 values a byte can have, so each single
        // text holds them all. The factor 7 makes each record begin at another value.
        for (std::size_t i = 0; i < record.text.Width; ++i)
            record.text.bytes()[i] = static_cast<uchar>((first * 7 + i) % 256);
        for (std::size_t i = 0; i < record.topic.Width; ++i)
            record.topic.bytes()[i] = static_cast<uchar>((first + 3 * i) % 256);
        records << record;
    }
    // Four more records make 22. The first has quotes, a comma and all three kinds of line break
    // in one text, which a CSV field must carry through unchanged. The last two differ only in how
    // they are empty, NUL bytes or blanks, and must not become the same.
    records << makeRecord(QStringLiteral("  Job"), 1, 1, QStringLiteral("\"quoted\", and\r\nbroken\nlines\r"),
                          QStringLiteral(" Same"))
            << makeRecord(QStringLiteral("Job"), 2, 2, QStringLiteral(",\"\""), QStringLiteral(" Same"))
            << VerseRecord() << makeRecord(QString(), 0, 0, QString(), QString());
    return records;
}

// Exports a list to CSV in one folder, imports that into a second folder that has no list yet, and
// returns the bytes of the new list. Failures are only logged here; the caller's comparison of the
// bytes is what fails the test.
QByteArray roundTrip(const QByteArray &bytes)
{
    Folder from;
    writeFileBytes(from.list(), bytes);
    const QString csv = from.path(QStringLiteral("list.csv"));
    const Result exported = run(from, {QStringLiteral("--export"), csv});
    if (exported.status != 0)
        qWarning() << exported.err;
    Folder to;
    const Result imported = run(to, {QStringLiteral("--import"), csv});
    // An import that cuts texts still ends with status 0, so the error lines are looked at too.
    if (imported.status != 0 || !imported.err.isEmpty())
        qWarning() << imported.err;
    return readFileBytes(to.list());
}

} // namespace

// An import sorts by topic, so a list can come back unchanged only if it was sorted to begin with.
// The test therefore sorts the records once and then expects the export and import to lose
// nothing.
void TestCommandLine::exportThenImportGivesBackEveryByte()
{
    // A list as a sort by topic leaves it.
    Folder sorted;
    writeFileBytes(sorted.list(), encodeRecords(everyByteRecords()));
    {
        // The inner block ends the store before the file is read back below.
        Store store(sorted.list());
        QCOMPARE(store.open(), std::nullopt);
        QCOMPARE(sortList(store), std::nullopt);
    }
    const QByteArray list = readFileBytes(sorted.list());
    // The sort must keep all the records; otherwise the round trip could agree on a list that had
    // lost some.
    QCOMPARE(list.size(), everyByteRecords().size() * qsizetype(VerseRecord::Size));
    QCOMPARE(roundTrip(list), list);
}

// The same records in reverse, left unsorted: the round trip must now give them back sorted by
// topic, and those with the same topic in the order of the export.
void TestCommandLine::importSortsAnUnsortedListByTopic()
{
    QList<VerseRecord> records = everyByteRecords();
    std::reverse(records.begin(), records.end());
    const QByteArray bytes = encodeRecords(records);
    // Within a topic the import keeps the export's order, which is the sort's order
    // of the reversed list read backwards: a stable sort by topic.
    QList<VerseRecord> reversed(records.rbegin(), records.rend());
    const QByteArray reversedBytes = encodeRecords(reversed);
    // For equal topics the order must put the later index first. Say x comes before y in the list:
    // the reversed list has y at 0 and x at 1, and the order 1, 0 gives x, y again. The span only
    // points into the bytes above, so they have to stay alive and unchanged during the call.
    const std::vector<qint32> order = sortedOrder(
        std::span<const uchar>(reinterpret_cast<const uchar *>(reversedBytes.constData()),
                               static_cast<std::size_t>(reversedBytes.size())),
        SortField::Topic);
    // The indexes count positions in the reversed list, so the records have to be taken from that
    // one.
    QList<VerseRecord> expected;
    for (qint32 index : order)
        expected << reversed[index];
    QCOMPARE(roundTrip(bytes), encodeRecords(expected));
}

// --list FILE names the list every action works on, taken against the current folder when
// relative; the files kept beside a list go beside that one, and the list in the
// program's folder is never touched.
void TestCommandLine::listOptionUsesThatList_data()
{
    // The first three rows run each kind of action on the other list; the rest give names that
    // cannot be used. The other list starts with kComfort alone, so a changed file can only come
    // from the import.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QStringList>("err");
    // The other list's bytes afterwards, in "other/verses.dat".
    QTest::addColumn<QByteArray>("otherAfter");

    const QString seeHelp = QStringLiteral("; morningquill --help lists the options");
    const QByteArray other = list({kComfort});
    // The program's own list holds only kHope, so the verse shown tells which of the two files was
    // read. The relative name is taken against the test's folder.
    QTest::newRow("verse from the other list")
        << QStringList{"--verse", "--list", "other/verses.dat"} << 0
        << QByteArray("The LORD is my shepherd\n\u2014 Psalms 23:1 (Comfort)\n") << QStringList() << other;
    QTest::newRow("import into the other list, by its full path")
        << QStringList{"--list=%FOLDER%/other/verses.dat", "--import", "%FOLDER%/in.csv"} << 0
        << QByteArray("Added 1 record to the list \u201C%FOLDER%/other/verses.dat\u201D.\n") << QStringList()
        << list({kComfort, kLove});
    QTest::newRow("export of the other list")
        << QStringList{"--export", "-", "--list", "other/verses.dat"} << 0
        << QByteArray("book,chapter,verse,text,topic,hidden\r\nPsalms,23,1,The LORD is my shepherd,Comfort,0\r\n")
        << QStringList() << other;
    // An import creates a list that is not there, but not the folder it would lie in. The message
    // names the file and its folder separately.
    QTest::newRow("a list in a folder that is not there")
        << QStringList{"--import", "%FOLDER%/in.csv", "--list", "gone/verses.dat"} << 1 << QByteArray()
        << QStringList{"morningquill: could not open \u201Cverses.dat\u201D in the folder \u201C%FOLDER%/gone\u201D: "
                       "No such file or directory"}
        << other;
    // An empty value and, in the next row, no value at all lead to the same message. Falling back
    // to the program's own list would act on a file the user did not mean.
    QTest::newRow("no file name") << QStringList{"--verse", "--list="} << 2 << QByteArray()
                                  << QStringList{"morningquill: --list needs a file name" + seeHelp} << other;
    QTest::newRow("no file at all") << QStringList{"--verse", "--list"} << 2 << QByteArray()
                                    << QStringList{"morningquill: --list needs a file name" + seeHelp} << other;
    QTest::newRow("two lists") << QStringList{"--verse", "--list", "a", "--list", "b"} << 2 << QByteArray()
                               << QStringList{"morningquill: --list is given more than once" + seeHelp} << other;
}

// Puts a list in the usual place and a second one in a folder below it, runs the row and checks
// that only the second one was used.
void TestCommandLine::listOptionUsesThatList()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QStringList, err);
    QFETCH(QByteArray, otherAfter);

    Folder folder;
    const QByteArray own = list({kHope});
    writeFileBytes(folder.list(), own);
    QVERIFY(QDir(folder.dir.path()).mkdir(QStringLiteral("other")));
    const QString other = folder.path(QStringLiteral("other/verses.dat"));
    writeFileBytes(other, list({kComfort}));
    writeFileBytes(folder.path(QStringLiteral("in.csv")),
                   "book,chapter,verse,text,topic,hidden\r\nJohn,3,16,For God so loved the world,Love,7\r\n");

    const Result result = run(folder, arguments);
    out.replace("%FOLDER%", folder.dir.path().toUtf8());
    for (QString &line : err)
        line.replace(QStringLiteral("%FOLDER%"), folder.dir.path());
    QCOMPARE(result.err, err);
    QCOMPARE(result.out, out);
    QCOMPARE(result.status, status);
    QCOMPARE(readFileBytes(other), otherAfter);
    // Compared in all rows, also in those that fail, so no error may lead back to the list in the
    // program's folder.
    QCOMPARE(readFileBytes(folder.list()), own);
    // The sort's copy lies beside the list it sorted, and nowhere else.
    QCOMPARE(QFile::exists(folder.path(QStringLiteral("other/Tmp.Tmp"))), otherAfter != list({kComfort}));
    QVERIFY(!QFile::exists(folder.path(QStringLiteral("Tmp.Tmp"))));
}

// The Exec lines as the desktop entry rules have them: an argument with a blank or a
// character the shell reads is quoted, " ` $ and \ inside the quotes take a backslash,
// every backslash is doubled once more by the string rules, and % is doubled.
void TestCommandLine::loginEntryStartsTheProgram_data()
{
    // Columns are the path of the program as the login should start it, the command line, the Exec
    // value expected and the message printed.
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QString>("said");

    const QString window = QStringLiteral("Morningquill now starts at login (%ENTRY%).\n");
    const QString notification = QStringLiteral("Morningquill now shows a verse as a notification at login (%ENTRY%).\n");
    QTest::newRow("plain path") << "/usr/bin/morningquill" << QStringList{"--autostart", "on"}
                                << "/usr/bin/morningquill" << window;
    // The blank calls for quotes around the whole path; the plain path above is written without
    // any.
    QTest::newRow("blank in the path") << "/home/a b/.local/bin/morningquill" << QStringList{"--autostart", "on"}
                                       << "\"/home/a b/.local/bin/morningquill\"" << window;
    QTest::newRow("notification of a topic") << "/usr/bin/morningquill"
                                             << QStringList{"--autostart", "on", "--notify", "--topic", "Hope & joy"}
                                             << "/usr/bin/morningquill --notify --topic \"Hope & joy\"" << notification;
    // Traced for the backslash: the quoting turns one into two, and the string rules double both,
    // which makes four. A quote, backtick or dollar gets one backslash, which is doubled to two.
    // The raw literals show the characters just as they stand in the file.
    QTest::newRow("quote, backtick, dollar and backslash")
        << R"(/tmp/a"b`c$d\e/morningquill)" << QStringList{"--autostart", "on"}
        << R"("/tmp/a\\"b\\`c\\$d\\\\e/morningquill")" << window;
    // At login the program does not start in the folder where the command was given, so a relative
    // name would point elsewhere. The entry therefore has to hold the full path.
    QTest::newRow("a list of its own, by its full path")
        << "/usr/bin/morningquill" << QStringList{"--autostart", "on", "--list", "synced list.Dat"}
        << "/usr/bin/morningquill --list \"%FOLDER%/synced list.Dat\"" << window;
    // A single percent sign would begin a field code in an Exec line. Doubling applies with or
    // without quotes, and the sign alone does not call for quotes.
    QTest::newRow("percent, quoted or not") << "/opt/100%/morningquill"
                                            << QStringList{"--autostart", "on", "--notify", "--topic", "50% off"}
                                            << R"(/opt/100%%/morningquill --notify --topic "50%% off")" << notification;
}

// Switches the login entry on and reads the desktop file that was written, comparing its Exec line
// and the message.
void TestCommandLine::loginEntryStartsTheProgram()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, exec);
    QFETCH(QString, said);

    Folder folder;
    const Result result = run(folder, arguments, 0.0f, std::nullopt, program);
    const QString entry = folder.path(QStringLiteral("autostart/io.github.morningquill.Morningquill.desktop"));
    QCOMPARE(result.err, QStringList());
    QCOMPARE(result.status, 0);
    QCOMPARE(QString::fromUtf8(result.out), QString(said).replace(QStringLiteral("%ENTRY%"), entry));
    // Splitting at LF alone also shows that the file has no CR at its line ends, as the lines are
    // compared whole.
    const QStringList lines = QString::fromUtf8(readFileBytes(entry)).split(u'\n');
    QCOMPARE(lines.value(0), QStringLiteral("[Desktop Entry]"));
    QVERIFY(lines.contains(QStringLiteral("Type=Application")));
    QVERIFY(lines.contains(QStringLiteral("X-GNOME-Autostart-enabled=true")));
    // The filter has to give exactly one line, so a second Exec line fails the test as well as a
    // wrong one.
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^Exec="))),
             QStringList{QStringLiteral("Exec=") + QString(exec).replace(QStringLiteral("%FOLDER%"), folder.dir.path())});
    // The list is neither read nor made by a change of the login entry.
    QVERIFY(!QFile::exists(folder.list()));
}

// Follows one entry through its life: made, replaced, kept when a change is refused, removed, and
// removed again when it is no longer there. The steps build on one another, so their order
// matters.
void TestCommandLine::loginEntryIsReplacedAndRemoved()
{
    Folder folder;
    const QString autostart = folder.path(QStringLiteral("autostart"));
    const QString entry = QDir(autostart).filePath(QStringLiteral("io.github.morningquill.Morningquill.desktop"));
    QCOMPARE(run(folder, {"--autostart", "on", "--notify"}).status, 0);
    // The line breaks on both sides make this match the whole line; without the last one, a line
    // with further arguments would match too.
    QVERIFY(readFileBytes(entry).contains("\nExec=/usr/bin/morningquill --notify\n"));
    // Without --notify the entry must start the window again. The new entry takes the place of the
    // old one whole, so no argument of the earlier one may remain.
    QCOMPARE(run(folder, {"--autostart", "on"}).status, 0);
    QVERIFY(readFileBytes(entry).contains("\nExec=/usr/bin/morningquill\n"));
    // There is one entry and nothing else, hidden files included, so replacing it left no second
    // or temporary file behind that the login might pick up.
    QCOMPARE(QDir(autostart).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("io.github.morningquill.Morningquill.desktop")});

    // A line break cannot stand in an Exec line; the entry already there stays as it was.
    const Result refused = run(folder, {"--autostart", "on", "--notify", "--topic", "a\nb"});
    QCOMPARE(refused.status, 1);
    QCOMPARE(refused.err.size(), 1);
    QVERIFY2(refused.err.first().contains(QStringLiteral("control character")), qPrintable(refused.err.first()));
    QVERIFY(readFileBytes(entry).contains("\nExec=/usr/bin/morningquill\n"));

    // The message names the file that was removed, so the user can see which entry is gone.
    const Result off = run(folder, {"--autostart", "off"});
    QCOMPARE(off.status, 0);
    QCOMPARE(off.out, QStringLiteral("Morningquill no longer starts at login (removed %1).\n").arg(entry).toUtf8());
    QVERIFY(!QFile::exists(entry));
    // Switching off what is already off is no error: the status is 0 and only the message differs,
    // so a script may do it without asking first.
    const Result again = run(folder, {"--autostart", "off"});
    QCOMPARE(again.status, 0);
    QCOMPARE(again.out, QByteArray("Morningquill was not set to start at login.\n"));
}

// Starts the tests with a QCoreApplication, so they run without a display. The moc file is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"


/*
 * Runs the program's command line in-process to import bookmark files and backups of other Bible
 * readers into the verse list, and to export the list as bookmarks. A test fills a temporary
 * folder, passes its arguments to run(), and compares the messages, the output, the exit status
 * and then the bytes of the list. run() replaces the surroundings of the command line, so the
 * list, the Bibles and the notifications are the test's own. The two libraries are built once in
 * initTestCase() and shared. Expected texts carry %FOLDER% or %FILE%, filled in when the temporary
 * path is known.
 */
#include "bible/sword_library.h"
#include "cli/andbible_backup.h"
#include "cli/command_line.h"
#include "support/permissions.h"
#include "support/record_fixture.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Which Bibles a run sees: the King James Version beside a commentary, or none at all.
enum class Bibles { KingJamesAndNotes, None };

// What one run left behind: raw bytes for standard output, and one entry per line for the error
// output.
struct Result {
    // Starts at a value that no test expects, so a status that was never set cannot pass for
    // success or refusal.
    int status = -1;
    QByteArray out;
    QStringList err;
};

// These texts must match the installed module character for character, because the resulting lists
// are compared byte for byte.
const QString kJohn316 = QStringLiteral("For God so loved the world, that he gave his only begotten Son, that whosoever "
                                        "believeth in him should not perish, but have everlasting life.");
const QString kJohn317 = QStringLiteral("For God sent not his Son into the world to condemn the world; but that the world "
                                        "through him might be saved.");
const QString kJohn318 = QStringLiteral("He that believeth on him is not condemned: but he that believeth not is condemned "
                                        "already, because he hath not believed in the name of the only begotten Son of God.");
const QString kPsalm23 = QStringLiteral("The LORD is my shepherd; I shall not want.");
const QString kFirstJohn48 = QStringLiteral("He that loveth not knoweth not God; for God is love.");
const QString kGenesis11 = QStringLiteral("In the beginning God created the heaven and the earth.");
const QString kGenesis12 = QStringLiteral("And the earth was without form, and void; and darkness was upon the face of the "
                                          "deep. And the Spirit of God moved upon the face of the waters.");
const QString kGenesis131 = QStringLiteral("And God saw every thing that he had made, and, behold, it was very good. And the "
                                           "evening and the morning were the sixth day.");
const QString kGenesis21 = QStringLiteral("Thus the heavens and the earth were finished, and all the host of them.");
const QString kRevelation2221 = QStringLiteral("The grace of our Lord Jesus Christ be with you all. Amen.");

QByteArray bookmarksFile(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE DOC>\n<SwordBookmarks syntaxVersion=\"1\">\n" + body
        + "</SwordBookmarks>\n";
}

QByteArray list(const QList<VerseRecord> &records)
{
    return encodeRecords(records);
}

} // namespace

class TestBookmarks : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_settings;
    // A module folder with the system's King James Version and a commentary of its own.
    QTemporaryDir m_modules;
    // Stays empty, which makes the library opened on it one without Bibles.
    QTemporaryDir m_noModules;
    // The libraries are declared after their folders and so are destroyed before the folders are
    // removed.
    std::unique_ptr<SwordLibrary> m_kingJamesAndNotes;
    std::unique_ptr<SwordLibrary> m_none;

    // Runs one command against the list in the given folder, which need not exist yet. The
    // arguments are taken by value because the placeholder is replaced in them. A new context is
    // built for each call, so nothing but the folder and the shared libraries carries over from
    // one run to the next.
    Result run(const QTemporaryDir &folder, QStringList arguments, Bibles bibles = Bibles::KingJamesAndNotes)
    {
        Result result;
        CommandLineContext context;
        const QString listPath = folder.filePath(QStringLiteral("Pellan.Dat"));
        // Ignores the path it is asked about and gives the list in the test's folder, so a run
        // cannot reach the list of whoever runs the tests.
        context.findList = [listPath](const QString &) -> Expected<QString> { return listPath; };
        context.out = [&](QByteArrayView bytes) {
            result.out += bytes;
            return true;
        };
        context.err = [&](const QString &line) { result.err << line; };
        // A fixed number in place of chance keeps runs repeatable.
        context.random = [] { return 0.0f; };
        // Swallows notifications, so none appears on the desktop during a test.
        context.notify = [](const Notification &) { return std::nullopt; };
        BibleLibrary &library = bibles == Bibles::None ? *m_none : *m_kingJamesAndNotes;
        // The return type is spelled out because a lambda would otherwise return the library by
        // value. The reference stays good, since both libraries live as long as the test object.
        context.bibles = [&library]() -> BibleLibrary & { return library; };
        context.readBackup = [](QByteArrayView bytes) { return andbible::readBackup(bytes); };
        for (QString &argument : arguments)
            argument.replace(QStringLiteral("%FOLDER%"), folder.path());
        // The program's own name comes first, as it does in the arguments of a real process.
        arguments.prepend(QStringLiteral("morningquill"));
        result.status = runCommandLine(arguments, context);
        return result;
    }

private slots:
    void initTestCase();
    void importBookmarksFile_data();
    void importBookmarksFile();
    void importBackup_data();
    void importBackup();
    void importingTwiceAddsNothing_data();
    void importingTwiceAddsNothing();
    void guardedImport_data();
    void guardedImport();
    void exportWritesTheReadersBookmarks();
    void exportThenImportKeepsEveryVerseAndTopic();
};

// Builds a module folder that holds just the King James Version and one commentary, so the results
// do not depend on what else is installed. If a check fails here, QtTest runs none of the tests.
void TestBookmarks::initTestCase()
{
    QVERIFY(m_settings.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    QVERIFY(m_modules.isValid());
    QVERIFY(m_noModules.isValid());
    const QDir modules(m_modules.path());
    // Copying and linking do not create missing folders, so the parents come first.
    QVERIFY(modules.mkpath(QStringLiteral("mods.d")));
    QVERIFY(modules.mkpath(QStringLiteral("modules/texts/ztext")));
    QVERIFY(modules.mkpath(QStringLiteral("modules/comments/rawcom/notes")));
    QVERIFY(QFile::copy(QStringLiteral("/usr/share/sword/mods.d/engKJV2006eb.conf"),
                        modules.filePath(QStringLiteral("mods.d/engKJV2006eb.conf"))));
    // The module's data is linked rather than copied, at the same relative place it has in the
    // system's folder.
    QVERIFY(QFile::link(QStringLiteral("/usr/share/sword/modules/texts/ztext/engKJV2006eb"),
                        modules.filePath(QStringLiteral("modules/texts/ztext/engKJV2006eb"))));
    // The RawCom driver is what makes this module a commentary. No data files are written for it,
    // as the tests need its kind and its name but none of its text.
    writeFileBytes(modules.filePath(QStringLiteral("mods.d/notes.conf")),
                   "[Notes]\nDataPath=./modules/comments/rawcom/notes/\nModDrv=RawCom\nDescription=Notes\nLang=en\n");
    // Opened after the folder has been filled, so the modules are there whenever the library looks
    // for them.
    m_kingJamesAndNotes = std::make_unique<SwordLibrary>(m_modules.path());
    m_none = std::make_unique<SwordLibrary>(m_noModules.path());
}

// A null list in listBefore means that no list file exists at the start, and in listAfter that
// none may exist at the end. Lists come out sorted by topic, so the expected records are often in
// another order than the bookmarks.
void TestBookmarks::importBookmarksFile_data()
{
    QTest::addColumn<Bibles>("bibles");
    QTest::addColumn<QByteArray>("listBefore");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QStringList>("err");
    QTest::addColumn<QByteArray>("listAfter");

    // Null and not merely empty: importBookmarksFile() tests isNull(), and an empty but non-null
    // array would create an empty list file.
    const QByteArray none;
    // Narrow text, so the quotation marks are UTF-8 bytes. The folder's path is therefore put in
    // as UTF-8 too.
    const QByteArray added1("Added 1 record to the list \u201C%FOLDER%/Pellan.Dat\u201D.\n");
    const QString wrong = QStringLiteral("morningquill: nothing was added to the list; these bookmarks of "
                                         "\u201C%FOLDER%/in.xml\u201D are wrong:");
    // Texts that are cut are reported on the error output, yet the import goes through and the
    // status stays 0.
    const QString cut = QStringLiteral("morningquill: these texts of \u201C%FOLDER%/in.xml\u201D are longer than their "
                                       "fields and are stored cut:");
    const QByteArray kept = list({makeRecord("Ruth", 1, 16, "Whither thou goest", "Loyalty")});

    // A folder's caption beats the bookmark's description, so John 3:16 gets "Love" and not "a
    // note". The blank caption around I John 4:8 is passed over for the next one outwards, "Deep".
    // The bookmark outside the folders falls back on its description, "End". Sorted by topic this
    // gives Deep, End, Love.
    QTest::newRow("nested folders give the innermost caption")
        << Bibles::KingJamesAndNotes << none
        << bookmarksFile("<Folder caption=\"Love\">\n"
                         " <Bookmark modulename=\"engKJV2006eb\" key=\"John 3:16\" description=\"a note\"/>\n"
                         " <Folder caption=\"Deep\">\n"
                         "  <Folder caption=\" \">\n"
                         "   <Bookmark modulename=\"KJV\" key=\"I John 4:8\" description=\"a note\"/>\n"
                         "  </Folder>\n"
                         " </Folder>\n"
                         "</Folder>\n"
                         "<Bookmark modulename=\"engKJV2006eb\" key=\"Rev 22:21\" description=\"End\"/>\n")
        << 0 << QByteArray("Added 3 records to the list \u201C%FOLDER%/Pellan.Dat\u201D.\n") << QStringList()
        << list({makeRecord("1 John", 4, 8, kFirstJohn48, "Deep"), makeRecord("Revelation", 22, 21, kRevelation2221, "End"),
                 makeRecord("John", 3, 16, kJohn316, "Love")});
    // The three verses have 141, 108 and 164 characters. With the two blanks between them that
    // makes 415, and the stored text is the first 400.
    QTest::newRow("a range is one entry at its first verse with its verses joined")
        << Bibles::KingJamesAndNotes << none
        << bookmarksFile("<Folder caption=\"Love\">\n <Bookmark modulename=\"engKJV2006eb\" key=\"John 3:16-18\"/>\n</Folder>\n")
        << 0 << added1 << QStringList{cut, "line 5: the text has 415 characters and is cut to 400"}
        << list({makeRecord("John", 3, 16, (kJohn316 + u' ' + kJohn317 + u' ' + kJohn318).left(400), "Love")});
    // A bookmark of a commentary is no error: it is counted in the output and the remaining
    // bookmarks are still added.
    QTest::newRow("a commentary's bookmark is left out")
        << Bibles::KingJamesAndNotes << none
        << bookmarksFile("<Bookmark modulename=\"Notes\" key=\"John 3:16\" description=\"Love\"/>\n"
                         "<Bookmark modulename=\"engKJV2006eb\" key=\"Ps 23:1\" description=\"Comfort\"/>\n")
        << 0 << added1 + "Skipped 1 bookmark of commentaries, dictionaries or books without verses.\n" << QStringList()
        << list({makeRecord("Psalms", 23, 1, kPsalm23, "Comfort")});
    QTest::newRow("keys that name no verse are refused and nothing is added")
        << Bibles::KingJamesAndNotes << kept
        << bookmarksFile("<Bookmark modulename=\"engKJV2006eb\" key=\"Ps 23:1\" description=\"Comfort\"/>\n"
                         "<Bookmark modulename=\"engKJV2006eb\" key=\"Jonn 3:16\" description=\"Love\"/>\n"
                         "<Bookmark modulename=\"engKJV2006eb\" key=\"John 3:99\" description=\"Love\"/>\n"
                         "<Bookmark modulename=\"engKJV2006eb\" description=\"Love\"/>\n"
                         "<Folder caption=\"\u0395\u03bb\u03c0\u03af\u03b4\u03b1\">\n"
                         " <Bookmark modulename=\"engKJV2006eb\" key=\"Gen 1:1\"/>\n"
                         "</Folder>\n")
        << 1 << QByteArray()
        << QStringList{wrong, "line 5: the key \u201CJonn 3:16\u201D names no verse of the Bible",
                       "line 6: the key \u201CJohn 3:99\u201D names no verse of the Bible",
                       "line 7: the key \u201C\u201D names no verse of the Bible",
                       "line 9: the topic holds \u201C\u0395\u201D (U+0395), which the list cannot store"}
        << kept;
    // The key is still understood when its module is missing; just the text comes from another
    // Bible, here the King James Version.
    QTest::newRow("a module not installed gives the fill Bible's text")
        << Bibles::KingJamesAndNotes << none
        << bookmarksFile("<Bookmark modulename=\"NASB\" moduledescription=\"New American Standard\" key=\"Genesis 1:1\" "
                         "description=\"Creation\"/>\n")
        << 0 << added1 << QStringList() << list({makeRecord("Genesis", 1, 1, kGenesis11, "Creation")});
    // Reading the key needs no installed Bible. The entry is added with a blank text and without a
    // message.
    QTest::newRow("without a Bible installed the text is blank")
        << Bibles::None << none
        << bookmarksFile("<Bookmark modulename=\"engKJV2006eb\" key=\"Genesis 1:1\" description=\"Creation\"/>\n")
        << 0 << added1 << QStringList() << list({makeRecord("Genesis", 1, 1, QString(), "Creation")});
    // The caption has 60 characters, and the first 50 end exactly after "of".
    QTest::newRow("a topic over 50 characters is cut and listed")
        << Bibles::KingJamesAndNotes << none
        << bookmarksFile("<Folder caption=\"Verses to learn by heart before the summer camp of the youth\">\n"
                         " <Bookmark modulename=\"engKJV2006eb\" key=\"Ps 23:1\"/>\n</Folder>\n")
        << 0 << added1 << QStringList{cut, "line 5: the topic has 60 characters and is cut to 50"}
        << list({makeRecord("Psalms", 23, 1, kPsalm23, "Verses to learn by heart before the summer camp of")});
    // Without a folder and without a description, the bookmark's own caption attribute is used.
    QTest::newRow("the older caption attribute gives the topic")
        << Bibles::KingJamesAndNotes << none
        << bookmarksFile("<Bookmark modulename=\"KJV\" key=\"Psalm 23:1\" caption=\"Shepherd\"/>\n")
        << 0 << added1 << QStringList() << list({makeRecord("Psalms", 23, 1, kPsalm23, "Shepherd")});
    // Verses are compared by place and not by spelling: "Jn" in the list matches the key "John
    // 3:16", and "Ps" matches "Psalms". The first bookmark of a verse wins, so the topic is
    // "Comfort" and not "Shepherd", and the entry typed by hand keeps its text.
    QTest::newRow("verses in the list or earlier in the file are skipped")
        << Bibles::KingJamesAndNotes << list({makeRecord("Jn", 3, 16, "typed by hand", "Love")})
        << bookmarksFile("<Bookmark modulename=\"engKJV2006eb\" key=\"John 3:16\" description=\"Love\"/>\n"
                         "<Bookmark modulename=\"engKJV2006eb\" key=\"Ps 23:1\" description=\"Comfort\"/>\n"
                         "<Bookmark modulename=\"engKJV2006eb\" key=\"Psalms 23:1\" description=\"Shepherd\"/>\n")
        << 0 << added1 + "Skipped 2 bookmarks whose verses are already in the list.\n" << QStringList()
        << list({makeRecord("Psalms", 23, 1, kPsalm23, "Comfort"), makeRecord("Jn", 3, 16, "typed by hand", "Love")});
    QTest::newRow("a file that is no sound XML is refused")
        << Bibles::KingJamesAndNotes << kept
        << QByteArray("<SwordBookmarks>\n<Folder caption=\"Love\">\n<Bookmark key=\"John 3:16\"/>\n</SwordBookmarks>\n")
        << 1 << QByteArray()
        << QStringList{"morningquill: nothing was added to the list; these lines of \u201C%FOLDER%/in.xml\u201D are wrong:",
                       "line 4: the file is no sound XML: Opening and ending tag mismatch."}
        << kept;
}

void TestBookmarks::importBookmarksFile()
{
    QFETCH(Bibles, bibles);
    QFETCH(QByteArray, listBefore);
    QFETCH(QByteArray, file);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QStringList, err);
    QFETCH(QByteArray, listAfter);

    QTemporaryDir folder;
    if (!listBefore.isNull())
        writeFileBytes(folder.filePath(QStringLiteral("Pellan.Dat")), listBefore);
    writeFileBytes(folder.filePath(QStringLiteral("in.xml")), file);
    const Result result = run(folder, {QStringLiteral("--import"), QStringLiteral("%FOLDER%/in.xml")}, bibles);
    // The expected texts can be completed only now, when the temporary folder has a path.
    out.replace("%FOLDER%", folder.path().toUtf8());
    for (QString &line : err)
        line.replace(QStringLiteral("%FOLDER%"), folder.path());
    // The messages are compared first: QCOMPARE leaves the test at the first difference, and they
    // tell more about a failed run than its status does.
    QCOMPARE(result.err, err);
    QCOMPARE(result.out, out);
    QCOMPARE(result.status, status);
    // A refused import must not leave a new list behind where there was none.
    QCOMPARE(QFile::exists(folder.filePath(QStringLiteral("Pellan.Dat"))), !listAfter.isNull());
    if (!listAfter.isNull())
        QCOMPARE(readFileBytes(folder.filePath(QStringLiteral("Pellan.Dat"))), listAfter);
}

// The rows start from a list that holds the Ruth entry, so a success shows the merge and the sort,
// and a refusal shows that the entry is untouched. A range is stored at its first verse even
// across chapters: Genesis 1:31 to 2:1 becomes one entry at 1:31 with both texts joined by a
// blank.
void TestBookmarks::importBackup_data()
{
    QTest::addColumn<QString>("backup");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QStringList>("err");
    QTest::addColumn<QByteArray>("listAfter");

    const QByteArray kept = list({makeRecord("Ruth", 1, 16, "Whither thou goest", "Loyalty")});
    // Filled in two steps: arg() puts the reason in place of %1 in the row, and importBackup()
    // later replaces %FILE%, which arg() leaves alone because no digit follows the percent sign.
    const QString refused = QStringLiteral("morningquill: cannot read \u201C%FILE%\u201D as an AndBible backup: %1; "
                                           "nothing was added to the list");
    // Two versifications: the Synodal one numbers Psalm 23 as 22, and John 3:16 of both is
    // one verse, added once. The reader's own labels give no topic.
    QTest::newRow("version 5")
        << QStringLiteral("andbible-5.abdb") << 0
        << QByteArray("Added 4 records to the list \u201C%FOLDER%/Pellan.Dat\u201D.\n"
                      "Skipped 1 bookmark whose verse is already in the list.\n")
        << QStringList()
        << list({makeRecord("Psalms", 23, 1, kPsalm23, ""), makeRecord("Genesis", 1, 1, kGenesis11 + u' ' + kGenesis12, "Beginnings"),
                 makeRecord("Genesis", 1, 31, kGenesis131 + u' ' + kGenesis21, "Creation"),
                 makeRecord("John", 3, 16, kJohn316, "Love"), makeRecord("Ruth", 1, 16, "Whither thou goest", "Loyalty")});
    // The bookmark without a topic sorts to the front, ahead of the entry that was already there,
    // and "Rest" goes after it.
    QTest::newRow("version 4")
        << QStringLiteral("andbible-4.abdb") << 0
        << QByteArray("Added 2 records to the list \u201C%FOLDER%/Pellan.Dat\u201D.\n") << QStringList()
        << list({makeRecord("John", 3, 16, kJohn316, ""), makeRecord("Ruth", 1, 16, "Whither thou goest", "Loyalty"),
                 makeRecord("Genesis", 2, 1, kGenesis21, "Rest")});
    // A database has no lines, so the wrong bookmarks are told by their number. An ordinal can
    // fail at either end: 99999999 lies past the last verse, and the low ordinal 3 names no verse
    // either.
    QTest::newRow("bookmarks that name no verse are refused and nothing is added")
        << QStringLiteral("andbible-wrong.abdb") << 1 << QByteArray()
        << QStringList{"morningquill: nothing was added to the list; these bookmarks of \u201C%FILE%\u201D are wrong:",
                       "bookmark 2: the versification \u201CNonesuch\u201D is none the Bible library knows",
                       "bookmark 3: the verse ordinal 99999999 of the versification \u201CKJV\u201D names no verse of the Bible",
                       "bookmark 4: the verse ordinal 3 of the versification \u201CKJV\u201D names no verse of the Bible"}
        << kept;
    // The backup is refused as a whole, with a single message in place of one for each bookmark.
    QTest::newRow("bookmarks kept by reference before version 4 are refused")
        << QStringLiteral("andbible-3.abdb") << 1 << QByteArray()
        << QStringList{refused.arg("its bookmarks are kept by reference text, as AndBible did before version 4, "
                                   "which this program does not read")}
        << kept;
    // The zip itself can be read here; it is the missing table that stops the import.
    QTest::newRow("a zip without a database is refused")
        << QStringLiteral("no-database.abdb") << 1 << QByteArray()
        << QStringList{refused.arg("it holds no AndBible bookmarks (no database with a Bookmark or BibleBookmark table)")}
        << kept;
    // The empty name tells importBackup() to write a damaged file itself instead of taking a
    // fixture.
    QTest::newRow("a damaged zip is refused")
        << QString() << 1 << QByteArray()
        << QStringList{refused.arg("it is no zip file that can be read: Not a zip archive")} << kept;
}

void TestBookmarks::importBackup()
{
    QFETCH(QString, backup);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QStringList, err);
    QFETCH(QByteArray, listAfter);

    QTemporaryDir folder;
    writeFileBytes(folder.filePath(QStringLiteral("Pellan.Dat")),
                   list({makeRecord("Ruth", 1, 16, "Whither thou goest", "Loyalty")}));
    QString file = QStringLiteral(FIXTURES "/") + backup;
    if (backup.isEmpty()) {
        file = folder.filePath(QStringLiteral("damaged.abdb"));
        // Begins with the four bytes that open a zip entry but has no directory of entries, so it
        // fails when the zip is opened.
        writeFileBytes(file, QByteArray("PK\x03\x04 is all there is of this zip"));
    }
    const Result result = run(folder, {QStringLiteral("--import"), file});
    out.replace("%FOLDER%", folder.path().toUtf8());
    // The two placeholders are replaced one after the other. Messages about the backup name the
    // file, while the line about the added records names the folder.
    for (QString &line : err)
        line.replace(QStringLiteral("%FOLDER%"), folder.path()).replace(QStringLiteral("%FILE%"), file);
    QCOMPARE(result.err, err);
    QCOMPARE(result.out, out);
    QCOMPARE(result.status, status);
    // Read without asking whether it exists, because the list was written before the run and must
    // still be there after a refusal.
    QCOMPARE(readFileBytes(folder.filePath(QStringLiteral("Pellan.Dat"))), listAfter);
}

void TestBookmarks::importingTwiceAddsNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("bookmarks file") << QStringLiteral("in.xml");
    QTest::newRow("backup") << QStringLiteral(FIXTURES "/andbible-5.abdb");
}

// Imports the same file twice into one list. The second run must succeed quietly and leave the
// list byte for byte as the first run left it, which also rules out a change of order.
void TestBookmarks::importingTwiceAddsNothing()
{
    QFETCH(QString, file);
    QTemporaryDir folder;
    writeFileBytes(folder.filePath(QStringLiteral("in.xml")),
                   bookmarksFile("<Folder caption=\"Love\">\n <Bookmark modulename=\"KJV\" key=\"John 3:16\"/>\n"
                                 " <Bookmark modulename=\"KJV\" key=\"1 John 4:8\"/>\n</Folder>\n"));
    // filePath() joins a relative name to the folder and returns an absolute one unchanged, so one
    // line serves both rows.
    const QString path = QDir(folder.path()).filePath(file);
    const Result first = run(folder, {QStringLiteral("--import"), path});
    QCOMPARE(first.status, 0);
    const QByteArray once = readFileBytes(folder.filePath(QStringLiteral("Pellan.Dat")));
    // Without this, two empty reads would compare equal and the test would prove nothing.
    QVERIFY(!once.isEmpty());
    const Result second = run(folder, {QStringLiteral("--import"), path});
    QCOMPARE(second.status, 0);
    QCOMPARE(second.err, QStringList());
    QVERIFY2(second.out.contains("the list is unchanged"), second.out.constData());
    QCOMPARE(readFileBytes(folder.filePath(QStringLiteral("Pellan.Dat"))), once);
}

// The rows of the CSV import's guards, for the readers' formats: while another copy of
// the program has the list open in its editor, and when the list is read-only, an import
// is refused and nothing in the folder changes.
enum class Guard { EditorOpenElsewhere, ReadOnlyList };

// Pairs both guards with both formats, four rows in all. The %FOLDER% in a file's path is replaced
// by run(), the one in a message by guardedImport().
void TestBookmarks::guardedImport_data()
{
    QTest::addColumn<Guard>("guard");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    const QString locked = QStringLiteral("morningquill: the verse list is open for editing in another Morningquill window");
    const QString readOnly = QStringLiteral("morningquill: could not import into \u201CPellan.Dat\u201D in the folder "
                                            "\u201C%FOLDER%\u201D: you may read this list but not change it, so nothing "
                                            "was added");
    for (const auto &[file, name] : {std::pair{QStringLiteral("%FOLDER%/in.xml"), "bookmarks file"},
                                     std::pair{QStringLiteral(FIXTURES "/andbible-5.abdb"), "backup"}}) {
        QTest::addRow("editor open elsewhere, %s", name) << Guard::EditorOpenElsewhere << file << locked;
        QTest::addRow("read-only list, %s", name) << Guard::ReadOnlyList << file << readOnly;
    }
}

void TestBookmarks::guardedImport()
{
    QFETCH(Guard, guard);
    QFETCH(QString, file);
    QFETCH(QString, message);

    QTemporaryDir folder;
    const QString listPath = folder.filePath(QStringLiteral("Pellan.Dat"));
    const QByteArray before = list({makeRecord("Ruth", 1, 16, "Whither thou goest", "Loyalty")});
    writeFileBytes(listPath, before);
    writeFileBytes(folder.filePath(QStringLiteral("in.xml")),
                   bookmarksFile("<Bookmark modulename=\"KJV\" key=\"John 3:16\" description=\"Love\"/>\n"));
    // The lock is taken by a second process, since the case to test is another copy of the program
    // holding it.
    QProcess holder;
    if (guard == Guard::EditorOpenElsewhere) {
        holder.start(QStringLiteral(EDIT_LOCK_HOLDER), {folder.path()});
        QVERIFY(holder.waitForStarted());
        // The import may start only when the lock is really held. The helper prints "locked" at
        // that point; without waiting for the word, the import could run first and succeed.
        QVERIFY(holder.waitForReadyRead());
        QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));
    } else {
        // Removes the write permission from the list itself; the folder's own permissions are left
        // as they are.
        QFile::setPermissions(listPath, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    // Hidden entries are included, so a temporary file left by the refused import would show up in
    // the comparison at the end.
    const QStringList entries = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    Result result;
    {
        // Lasts for this block alone, so it covers the import and not the checks after it.
        // Permission bits do not stop a process that runs as root, and the read-only rows would
        // then prove nothing; hence the check that it is active.
        ObeyFilePermissions obey;
        QVERIFY(obey.active());
        result = run(folder, {QStringLiteral("--import"), file});
    }
    if (guard == Guard::EditorOpenElsewhere) {
        // Closing the helper's input lets it end. Waiting for that keeps it from outliving the
        // folder it works in.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished());
    }
    // A refusal gives exactly one line. The message about the lock has no placeholder, so the
    // replacement leaves it as it is.
    QCOMPARE(result.err, QStringList{QString(message).replace(QStringLiteral("%FOLDER%"), folder.path())});
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.status, 1);
    QCOMPARE(readFileBytes(listPath), before);
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);
}

// The entry without a topic comes first and outside the folders; then there is one folder for each
// topic. Inside a folder the entries keep the order of the list, so Psalms stands before Xyz and I
// John before John. The ampersand and the quotes in a topic have to be escaped to stay valid XML.
void TestBookmarks::exportWritesTheReadersBookmarks()
{
    QTemporaryDir folder;
    writeFileBytes(folder.filePath(QStringLiteral("Pellan.Dat")),
                   list({makeRecord("Ps", 23, 1, kPsalm23, "Comfort"), makeRecord("1 John", 4, 8, kFirstJohn48, "Love & \"more\""),
                         makeRecord("Ruth", 1, 16, "Whither thou goest", ""), makeRecord("Xyz", 1, 1, "made up", "Comfort"),
                         makeRecord("John", 3, 16, kJohn316, "Love & \"more\"")}));
    // The ending is in capitals to show that the format is chosen without regard to case.
    const Result result = run(folder, {QStringLiteral("--export"), QStringLiteral("%FOLDER%/Bookmarks.XML")});
    QCOMPARE(result.status, 0);
    // An unknown book is reported but still exported under the reference in the list, and the
    // status stays 0. The number in the message is the entry's place in the list: Xyz is the
    // fourth record.
    QCOMPARE(result.err, (QStringList{"morningquill: these entries name no verse, so their bookmarks keep the reference as "
                                      "the list writes it:",
                                      "record 4: \u201CXyz 1:1\u201D names no verse of the Bible"}));
    // The attributes shared by the expected bookmarks, including the one whose reference names no
    // verse.
    const QByteArray kjv("modulename=\"engKJV2006eb\" moduledescription=\"King James Version\"");
    // Compared as lists of lines, so a failure points to the first line that differs instead of
    // printing two whole files.
    QCOMPARE(QString::fromUtf8(readFileBytes(folder.filePath(QStringLiteral("Bookmarks.XML")))).split(u'\n'),
             QString::fromUtf8(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE DOC>\n<SwordBookmarks syntaxVersion=\"1\">\n"
             " <Bookmark " + kjv + " key=\"Ruth 1:16\" description=\"\" title=\"Ruth 1:16\"/>\n"
             " <Folder caption=\"Comfort\">\n"
             "  <Bookmark " + kjv + " key=\"Psalms 23:1\" description=\"Comfort\" title=\"Psalms 23:1\"/>\n"
             "  <Bookmark " + kjv + " key=\"Xyz 1:1\" description=\"Comfort\" title=\"Xyz 1:1\"/>\n"
             " </Folder>\n"
             " <Folder caption=\"Love &amp; &quot;more&quot;\">\n"
             "  <Bookmark " + kjv + " key=\"I John 4:8\" description=\"Love &amp; &quot;more&quot;\" title=\"I John 4:8\"/>\n"
             "  <Bookmark " + kjv + " key=\"John 3:16\" description=\"Love &amp; &quot;more&quot;\" title=\"John 3:16\"/>\n"
             " </Folder>\n"
             "</SwordBookmarks>\n").split(u'\n'));
}

// Sends a list out as bookmarks and back into an empty folder. Bookmarks carry no verse text, so
// texts are left out of the comparison: an entry exported with a blank text may come back filled
// from the Bible. The longest topic has exactly 50 characters, the most its field holds, and must
// return without a message about cutting.
void TestBookmarks::exportThenImportKeepsEveryVerseAndTopic()
{
    // A list as a sort by topic leaves it, each verse in it once, with books as the
    // readers' library names them.
    const QList<VerseRecord> records{
        makeRecord("Genesis", 1, 1, kGenesis11, "Beginnings"), makeRecord("Song of Solomon", 2, 4, "", "Joy"),
        makeRecord("Revelation", 22, 21, kRevelation2221, "Joy"), makeRecord("John", 3, 16, kJohn316, "Love"),
        makeRecord("1 John", 4, 8, kFirstJohn48, "Love"), makeRecord("3 John", 1, 2, "", "Love"),
        makeRecord("Psalms", 119, 105, "", "Love of the word, with a topic of exactly fifty ch"),
        makeRecord("Ruth", 1, 16, "", ""), makeRecord("Psalms", 23, 1, kPsalm23, "")};
    QTemporaryDir from;
    writeFileBytes(from.filePath(QStringLiteral("Pellan.Dat")), list(records));
    const QString xml = from.filePath(QStringLiteral("list.xml"));
    const Result exported = run(from, {QStringLiteral("--export"), xml});
    QCOMPARE(exported.err, QStringList());
    QCOMPARE(exported.status, 0);

    // A second folder with no list in it, so whatever is found there afterwards came from the
    // exported file.
    QTemporaryDir to;
    const Result imported = run(to, {QStringLiteral("--import"), xml});
    QCOMPARE(imported.err, QStringList());
    QCOMPARE(imported.status, 0);
    using Place = std::tuple<QString, int, int, QString>;
    // Reduces a list to what must survive: book, chapter, verse and topic. The texts are trimmed
    // so that padding in stored fields does not count as a difference, and the result is sorted
    // because the import may order entries of the same topic differently.
    const auto places = [](const QList<VerseRecord> &list) {
        QList<Place> result;
        for (const VerseRecord &record : list)
            result << Place{record.book.trimmed(), record.chapter, record.verse, record.topic.trimmed()};
        std::sort(result.begin(), result.end());
        return result;
    };
    QCOMPARE(places(readRecords(to.filePath(QStringLiteral("Pellan.Dat")))), places(records));
}

// The command line is called in-process and opens no window, so an application object without a
// GUI is enough.
QTEST_GUILESS_MAIN(TestBookmarks)
#include "test_bookmarks.moc"

/*
 * Checks where the program keeps its list file, at three levels. chooseList turns a ListSettings
 * into paths and writes nothing, findList also copies the starter list into place at a first
 * start, and windowsListOption decides from the command line whether windows open and with which
 * file. Cases that touch the disk build their own Machine, so they share no files and can run in
 * any order. The two table-driven cases take their rows from the slot of the same name ending in
 * _data.
 */
#include "cli/list_location.h"
#include "support/permissions.h"
#include "support/record_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The folders of one case, each in a scratch folder of its own: the program's folder,
// the install's data folder with the starter list, the user's home and the current folder.
struct Machine {
    QTemporaryDir dir;
    // Builds a name and creates nothing, so a case must make the folders it wants to exist.
    QString path(const QString &name) const { return dir.filePath(name); }
    // Table rows are written before the scratch folder exists, so they carry %ROOT% instead of its
    // path. Text without the mark, such as "data", passes through unchanged and stays relative.
    QString expand(QString text) const { return text.replace(QStringLiteral("%ROOT%"), dir.path()); }

    // Leaves listOption, listVariable and dataHome unset; a case that needs them fills them in
    // afterwards.
    ListSettings settings(bool systemWide) const
    {
        ListSettings settings;
        settings.programFolder = path(QStringLiteral("lib/morningquill"));
        settings.dataFolder = path(QStringLiteral("share/morningquill"));
        settings.home = path(QStringLiteral("home"));
        settings.currentFolder = path(QStringLiteral("work"));
        settings.systemWide = systemWide;
        return settings;
    }
};

const QByteArray kStarter = encodeRecords({makeRecord(QStringLiteral("Psalms"), 118, 24,
                                                      QStringLiteral("This is the day"), QStringLiteral("Joy"))});

// Hidden and System make leftovers show up too, such as a dot-file from an unfinished copy or a
// link whose target is gone.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class TestListLocation : public QObject {
    Q_OBJECT

private slots:
    void listLivesWhereTheInstallKeepsIt_data();
    void listLivesWhereTheInstallKeepsIt();
    void firstStartCopiesTheStarterListOnce();
    void firstStartKeepsAListOrLinkAlreadyThere();
    void firstStartSaysWhatWentWrong();
    void windowsOpenForNoListOrOneList_data();
    void windowsOpenForNoListOrOneList();
};

void TestListLocation::listLivesWhereTheInstallKeepsIt_data()
{
    // Column names and types must match the QFETCH lines of the case, and each row gives its
    // values in this order.
    QTest::addColumn<bool>("systemWide");
    QTest::addColumn<bool>("listBesideProgram");
    QTest::addColumn<QString>("listOption");
    QTest::addColumn<QString>("listVariable");
    QTest::addColumn<QString>("dataHome");
    QTest::addColumn<QString>("listPath");
    // The starter list copied in at the first start; empty for none.
    QTest::addColumn<QString>("starterList");

    const QString beside = QStringLiteral("%ROOT%/lib/morningquill/Pellan.Dat");
    const QString perUser = QStringLiteral("%ROOT%/home/.local/share/morningquill/Pellan.Dat");
    const QString starter = QStringLiteral("%ROOT%/share/morningquill/Pellan.Dat");
    QTest::newRow("own install: beside the program") << false << true << "" << "" << "" << beside << "";
    QTest::newRow("own install without a list yet: beside the program, made empty")
        << false << false << "" << "" << "" << beside << "";
    QTest::newRow("system-wide: the user's data folder, from the starter list")
        << true << false << "" << "" << "" << perUser << starter;
    // XDG_DATA_HOME takes the place of home/.local/share; the morningquill folder is still added
    // below it.
    QTest::newRow("system-wide: XDG_DATA_HOME")
        << true << false << "" << "" << "%ROOT%/data" << "%ROOT%/data/morningquill/Pellan.Dat" << starter;
    QTest::newRow("system-wide: a relative XDG_DATA_HOME is ignored")
        << true << false << "" << "" << "data" << perUser << starter;
    // A list beside the program wins over systemWide, and no starter list is then needed.
    QTest::newRow("system-wide program copied into a folder with its list")
        << true << true << "" << "" << "" << beside << "";
    // A list named by the user brings no starter list, even on a system-wide install.
    QTest::newRow("--list by its full path") << true << false << "%ROOT%/sync/verses.dat" << "" << ""
                                             << "%ROOT%/sync/verses.dat" << "";
    // Joined to the current folder this is %ROOT%/work/../sync/./verses.dat, which tidies to
    // %ROOT%/sync/verses.dat. Neither work nor sync exists here, so the tidying has to work on the
    // text alone.
    QTest::newRow("--list relative to the current folder")
        << false << true << "../sync/./verses.dat" << "" << "" << "%ROOT%/sync/verses.dat" << "";
    // The variable is also resolved against the current folder, and it outranks the list beside
    // the program, which this row puts in place.
    QTest::newRow("the environment variable") << true << true << "" << "stick/Pellan.Dat" << ""
                                              << "%ROOT%/work/stick/Pellan.Dat" << "";
    QTest::newRow("--list before the environment variable")
        << false << false << "%ROOT%/a.Dat" << "%ROOT%/b.Dat" << "" << "%ROOT%/a.Dat" << "";
}

void TestListLocation::listLivesWhereTheInstallKeepsIt()
{
    QFETCH(bool, systemWide);
    QFETCH(bool, listBesideProgram);
    QFETCH(QString, listOption);
    QFETCH(QString, listVariable);
    QFETCH(QString, dataHome);
    QFETCH(QString, listPath);
    QFETCH(QString, starterList);

    Machine machine;
    // Just lib is made, which is why the last check of the case expects that single entry.
    QVERIFY(QDir(machine.dir.path()).mkpath(QStringLiteral("lib/morningquill")));
    if (listBesideProgram)
        writeFileBytes(machine.path(QStringLiteral("lib/morningquill/Pellan.Dat")), QByteArray());
    ListSettings settings = machine.settings(systemWide);
    settings.listOption = machine.expand(listOption);
    settings.listVariable = machine.expand(listVariable);
    settings.dataHome = machine.expand(dataHome);

    const ListLocation location = chooseList(settings);
    QCOMPARE(location.listPath, machine.expand(listPath));
    QCOMPARE(location.starterList, machine.expand(starterList));
    // Choosing makes nothing.
    QCOMPARE(entriesOf(machine.dir.path()), QStringList{QStringLiteral("lib")});
}

void TestListLocation::firstStartCopiesTheStarterListOnce()
{
    Machine machine;
    // The home folder is left out on purpose: findList has to create the whole chain down to
    // home/.local/share/morningquill.
    QVERIFY(QDir(machine.dir.path()).mkpath(QStringLiteral("share/morningquill")));
    writeFileBytes(machine.path(QStringLiteral("share/morningquill/Pellan.Dat")), kStarter);
    const ListSettings settings = machine.settings(true);

    const Expected<QString> first = findList(settings);
    // The conditional keeps error() from being called on a successful result, as the message may
    // be evaluated even when the check passes.
    QVERIFY2(first, first ? "" : qPrintable(first.error().message()));
    const QString folder = machine.path(QStringLiteral("home/.local/share/morningquill"));
    QCOMPARE(*first, QDir(folder).filePath(QStringLiteral("Pellan.Dat")));
    QCOMPARE(readFileBytes(*first), kStarter);
    QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("Pellan.Dat")});
    // The copy is the user's to change, whatever the starter list's own permissions.
    QVERIFY(QFileInfo(*first).isWritable());

    // Once the user's list is there, a newer starter list never replaces it.
    writeFileBytes(*first, QByteArray("the user's own"));
    // Twice the bytes, so a second copy could not be mistaken for the first one.
    writeFileBytes(machine.path(QStringLiteral("share/morningquill/Pellan.Dat")), kStarter + kStarter);
    const Expected<QString> again = findList(settings);
    QVERIFY(again);
    QCOMPARE(readFileBytes(*again), QByteArray("the user's own"));
}

void TestListLocation::firstStartKeepsAListOrLinkAlreadyThere()
{
    Machine machine;
    QVERIFY(QDir(machine.dir.path()).mkpath(QStringLiteral("share/morningquill")));
    QVERIFY(QDir(machine.dir.path()).mkpath(QStringLiteral("home/.local/share/morningquill")));
    writeFileBytes(machine.path(QStringLiteral("share/morningquill/Pellan.Dat")), kStarter);
    // A link to a list kept elsewhere that is not there just now, on a stick not yet
    // plugged in: the starter list is not written through it.
    const QString list = machine.path(QStringLiteral("home/.local/share/morningquill/Pellan.Dat"));
    // QFile::exists follows links and answers false for this one, so a test by that call alone
    // would take this for a first start.
    QVERIFY(QFile::link(machine.path(QStringLiteral("stick/Pellan.Dat")), list));

    const Expected<QString> found = findList(machine.settings(true));
    QVERIFY(found);
    // The path of the link itself comes back, not that of its target.
    QCOMPARE(*found, list);
    QVERIFY(QFileInfo(list).isSymLink());
    QVERIFY(!QFile::exists(machine.path(QStringLiteral("stick"))));
}

void TestListLocation::firstStartSaysWhatWentWrong()
{
    Machine machine;
    // No starter list: the install is broken, and the user is told which file is missing.
    const Expected<QString> missing = findList(machine.settings(true));
    QVERIFY(!missing);
    QCOMPARE(missing.error().message(),
             QStringLiteral("Could not read the starter list \u201CPellan.Dat\u201D in the folder \u201C%1\u201D: "
                            "No such file or directory.")
                 .arg(machine.path(QStringLiteral("share/morningquill"))));
    // A failed start must leave no file behind, or the next start would take it for the user's
    // list.
    QVERIFY(!QFile::exists(machine.path(QStringLiteral("home/.local/share/morningquill/Pellan.Dat"))));

    // A home the user may not write to.
    QVERIFY(QDir(machine.dir.path()).mkpath(QStringLiteral("share/morningquill")));
    writeFileBytes(machine.path(QStringLiteral("share/morningquill/Pellan.Dat")), kStarter);
    // mkdir fails on a folder that already exists, so this also shows that the failed start above
    // did not create home.
    QVERIFY(QDir(machine.dir.path()).mkdir(QStringLiteral("home")));
    // Without the write bit the folder can be entered and read, but .local cannot be created in
    // it.
    QVERIFY(QFile::setPermissions(machine.path(QStringLiteral("home")), QFile::ReadOwner | QFile::ExeOwner));
    // Starts out as a success and lives outside the block, so the check below passes only if
    // findList really returned an error.
    Expected<QString> unwritable = QString();
    {
        ObeyFilePermissions obey;
        QVERIFY(obey.active());
        unwritable = findList(machine.settings(true));
    }
    // Put back before the checks, because a failing QVERIFY leaves the function at once and would
    // skip it.
    QFile::setPermissions(machine.path(QStringLiteral("home")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!unwritable);
    QVERIFY2(unwritable.error().message().contains(machine.path(QStringLiteral("home/.local/share/morningquill"))),
             qPrintable(unwritable.error().message()));
}

void TestListLocation::windowsOpenForNoListOrOneList_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Whether the windows open, and the FILE of --list they open with.
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("listFile");

    // Without --list the result holds an empty string, which differs from holding no value at all.
    QTest::newRow("nothing") << QStringList{} << true << "";
    QTest::newRow("--list FILE") << QStringList{"--list", "a b.Dat"} << true << "a b.Dat";
    QTest::newRow("--list=FILE") << QStringList{"--list=a.Dat"} << true << "a.Dat";
    QTest::newRow("--list without a file") << QStringList{"--list"} << false << "";
    // An empty name is refused; accepted, it would look the same as no --list.
    QTest::newRow("--list with an empty file") << QStringList{"--list", ""} << false << "";
    QTest::newRow("--list= alone") << QStringList{"--list="} << false << "";
    QTest::newRow("an action") << QStringList{"--verse"} << false << "";
    // A valid --list does not open the windows once an action stands beside it.
    QTest::newRow("--list and an action") << QStringList{"--list", "a.Dat", "--verse"} << false << "";
}

void TestListLocation::windowsOpenForNoListOrOneList()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, windows);
    QFETCH(QString, listFile);

    // The program's name goes first, as in the argument list Qt hands out.
    const std::optional<QString> found = windowsListOption(QStringList{QStringLiteral("morningquill")} + arguments);
    QCOMPARE(found.has_value(), windows);
    // Where no windows open there is no value to dereference; the comparison above has already
    // ended the case on a mismatch.
    if (windows)
        QCOMPARE(*found, listFile);
}

// Runs the cases under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestListLocation)
#include "test_list_location.moc"

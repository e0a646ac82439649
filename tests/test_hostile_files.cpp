#include "mainwin/calendar.h"
#include "support/app_fixture.h"
#include "support/editor_driver.h"
#include "support/permissions.h"
#include "support/record_fixture.h"
#include "support/write_faults.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>

#include <functional>
#include <memory>

// Files and folders a user's machine may really hold where the list should be, met by the
// real windows. Whatever is there, the program either works as usual or says clearly what
// is wrong, and never changes a byte nobody asked it to change.

namespace {

// What a row does to the program folder before the action, and the action itself.
using Step = std::function<void(AppFixture &)>;
using Prepare = Step;
using Act = Step;

QList<VerseRecord> threeRecords()
{
    return {
        makeRecord("Genesis", 1, 1, "In the beginning God created the heaven and the earth.", "Creation"),
        makeRecord("Psalms", 23, 1, "The LORD is my shepherd; I shall not want.", "Comfort"),
        makeRecord("John", 3, 16, "For God so loved the world.", "Love"),
    };
}

// Everything in the program folder, each entry with its kind, permissions and bytes, so a
// change anywhere shows up as a difference.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = QDir(folder).relativeFilePath(info.filePath());
        QByteArray entry = QByteArray::number(int(info.permissions()), 16) + ' ';
        if (info.isSymLink())
            entry += "link to " + QFile::encodeName(info.symLinkTarget());
        else if (info.isDir())
            entry += "folder";
        else
            entry += "file " + readFileBytes(info.filePath());
        entries.insert(name, entry);
    }
    return entries;
}

void writeData(AppFixture &app, const QByteArray &bytes)
{
    writeFileBytes(app.dataPath(), bytes);
}

void startUp(AppFixture &app)
{
    app.forms.show(FormId::Calendar);
}

// Start-up as a user whom permissions bind, even when the tests run as the superuser.
void startUpObeyingPermissions(AppFixture &app)
{
    ObeyFilePermissions obey;
    if (!obey.active())
        QFAIL("file permissions cannot be made to bind this process");
    startUp(app);
}

void startUpWithFileSizeLimit(AppFixture &app)
{
    FileSizeLimit limit(0);
    if (!limit.active())
        QFAIL("the file-size limit cannot be set");
    startUp(app);
}

void startUpOnAFullDisk(AppFixture &app)
{
    FailingWrites full(1, FailingWrites::FromThenOn);
    startUp(app);
}

void readOnly(const QString &path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
}

// The editor's actions that rewrite the list, each after an edit it would store.
Act editAnd(const char *button, int row = 2)
{
    return [button, row](AppFixture &app) {
        EditorDriver driver{app};
        if (row > 0)
            driver.clickRow(row);
        driver.type(Editor::TopicField, QStringLiteral("Edited"));
        ObeyFilePermissions obey;
        if (!obey.active())
            QFAIL("file permissions cannot be made to bind this process");
        driver.click(button);
    };
}

} // namespace

Q_DECLARE_METATYPE(Step)

class TestHostileFiles : public QObject {
    Q_OBJECT

private slots:
    void init() { m_app = std::make_unique<AppFixture>(); }
    void cleanup()
    {
        // A row may have made the folder read-only; the temporary folder must still go.
        QFile::setPermissions(m_app->host.programFolder(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_app.reset();
    }

    void nothingIsLostAtStartUp_data()
    {
        QTest::addColumn<Prepare>("prepare");
        QTest::addColumn<Act>("act");
        // Empty: the normal behaviour. Otherwise a part of the one message expected, after
        // which the program ends.
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("records");
        // The reference the main window shows; a null text when the row does not care. A
        // record of NUL bytes shows as nothing at all, the text ending at its first NUL.
        QTest::addColumn<QString>("info");
        // The action was to create an empty list where there was none.
        QTest::addColumn<bool>("creates");

        const Act start = startUp;

        QTest::newRow("read-only folder")
            << Prepare([](AppFixture &app) {
                   QFile::setPermissions(app.host.programFolder(), QFile::ReadOwner | QFile::ExeOwner);
               })
            << Act(startUpObeyingPermissions) << "Permission denied" << 0 << QString() << false;
        QTest::newRow("read-only Pellan.Dat")
            << Prepare([](AppFixture &app) {
                   writeData(app, encodeRecords(threeRecords()));
                   QFile::setPermissions(app.dataPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
               })
            << Act(startUpObeyingPermissions) << "" << 3 << "Genesis        1 : 1" << false;
        QTest::newRow("Pellan.Dat is a folder")
            << Prepare([](AppFixture &app) {
                   QDir(app.host.programFolder()).mkdir(QStringLiteral("Pellan.Dat"));
                   writeFileBytes(app.host.path(QStringLiteral("Pellan.Dat/keep.txt")), "mine");
               })
            << start << "Is a directory" << 0 << QString() << false;
        QTest::newRow("Pellan.Dat cannot be created: link into a missing folder")
            << Prepare([](AppFixture &app) {
                   QFile::link(app.host.path(QStringLiteral("gone/Pellan.Dat")), app.dataPath());
               })
            << start << "No such file or directory" << 0 << QString() << false;
        QTest::newRow("0-byte file") << Prepare([](AppFixture &app) { writeData(app, {}); }) << start << ""
                                     << 0 << QString() << false;
        QTest::newRow("1-byte file") << Prepare([](AppFixture &app) { writeData(app, "G"); }) << start << ""
                                     << 0 << QString() << false;
        QTest::newRow("470-byte file: a record one byte short")
            << Prepare([](AppFixture &app) { writeData(app, encodeRecords(threeRecords()).left(470)); })
            << start << "" << 0 << QString() << false;
        QTest::newRow("15 MB of random bytes")
            << Prepare([](AppFixture &app) {
                   QByteArray bytes(15 * 1024 * 1024, Qt::Uninitialized);
                   QRandomGenerator random(20260305);
                   random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
                   writeData(app, bytes);
               })
            << start << "" << 15 * 1024 * 1024 / 471 << QString() << false;
        QTest::newRow("records full of NUL bytes")
            << Prepare([](AppFixture &app) { writeData(app, QByteArray(3 * 471, '\0')); }) << start << "" << 3
            << "" << false;
        QTest::newRow("records full of 0xFF bytes")
            << Prepare([](AppFixture &app) { writeData(app, QByteArray(3 * 471, '\xFF')); }) << start << "" << 3
            << QString(15, QChar(0xFF)) + "-1 : -1" << false;
        QTest::newRow("missing pellan.wav")
            << Prepare([](AppFixture &app) {
                   writeData(app, encodeRecords(threeRecords()));
                   QFile::remove(app.host.path(QStringLiteral("pellan.wav")));
               })
            << start << "" << 3 << "Genesis        1 : 1" << false;
        QTest::newRow("file-size limit, list present")
            << Prepare([](AppFixture &app) { writeData(app, encodeRecords(threeRecords())); })
            << Act(startUpWithFileSizeLimit) << "" << 3 << "Genesis        1 : 1" << false;
        QTest::newRow("file-size limit, no list yet")
            << Prepare([](AppFixture &) {}) << Act(startUpWithFileSizeLimit) << "" << 0 << QString() << true;
        QTest::newRow("every write fails, no list yet")
            << Prepare([](AppFixture &) {}) << Act(startUpOnAFullDisk) << "" << 0 << QString() << true;
    }
    void nothingIsLostAtStartUp()
    {
        QFETCH(Prepare, prepare);
        QFETCH(Act, act);
        QFETCH(QString, message);
        QFETCH(int, records);
        QFETCH(QString, info);
        QFETCH(bool, creates);
        AppFixture &app = *m_app;
        // Every row but the one about the sound has the sound file, so only that row
        // differs in it.
        writeFileBytes(app.host.path(QStringLiteral("pellan.wav")), "RIFF");
        prepare(app);
        const QMap<QString, QByteArray> before = snapshot(app.host.programFolder());

        act(app);
        if (QTest::currentTestFailed())
            return;

        QFile::setPermissions(app.host.programFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QMap<QString, QByteArray> after = snapshot(app.host.programFolder());
        if (creates) {
            QVERIFY(after.take(QStringLiteral("Pellan.Dat")).endsWith(" file "));
        }
        QCOMPARE(after, before);

        if (message.isEmpty()) {
            QCOMPARE(app.host.messages.size(), 0);
            QVERIFY(app.forms.isLoaded(FormId::Calendar));
            QCOMPARE(app.exitStatus, -1);
            QCOMPARE(app.store.RecordCount, records);
            QCOMPARE(app.host.sounds, QStringList{QStringLiteral("pellan.wav")});
            if (!info.isNull())
                QCOMPARE(app.child<QLabel>(FormId::Calendar, "Info")->text(), info);
        } else {
            QCOMPARE(app.host.messages.size(), 1);
            const FakeHost::Message shown = app.host.messages.first();
            QCOMPARE(shown.title, QStringLiteral("Orvane"));
            QVERIFY2(shown.prompt.contains(message), qPrintable(shown.prompt));
            QVERIFY2(shown.prompt.contains(QStringLiteral("Pellan.Dat")), qPrintable(shown.prompt));
            QCOMPARE(app.exitStatus, 1);
            QVERIFY(app.host.sounds.isEmpty());
        }
    }

    // What is in the way appears while the editor is open; the action is refused with a
    // message naming the file and the system's reason, and nothing in the folder changes,
    // the scratch file included. What was typed stays in the fields for another try.
    void editorRefusesAndLosesNothing_data()
    {
        QTest::addColumn<Prepare>("obstruct");
        QTest::addColumn<Act>("act");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");

        const Prepare scratchFolder = [](AppFixture &app) {
            QDir(app.host.programFolder()).mkdir(QStringLiteral("Tmp.Tmp"));
            writeFileBytes(app.host.path(QStringLiteral("Tmp.Tmp/keep.txt")), "mine");
        };
        const Prepare scratchReadOnly = [](AppFixture &app) {
            writeFileBytes(app.host.path(QStringLiteral("Tmp.Tmp")), QByteArray(2 * 471, 'x'));
            readOnly(app.host.path(QStringLiteral("Tmp.Tmp")));
        };
        const Prepare dataReadOnly = [](AppFixture &app) {
            writeFileBytes(app.host.path(QStringLiteral("Tmp.Tmp")), QByteArray(471, 's'));
            readOnly(app.dataPath());
        };
        const Prepare folderReadOnly = [](AppFixture &app) {
            writeFileBytes(app.host.path(QStringLiteral("Tmp.Tmp")), QByteArray(471, 's'));
            QFile::setPermissions(app.host.programFolder(), QFile::ReadOwner | QFile::ExeOwner);
        };
        const QString scratch = QStringLiteral("Tmp.Tmp");
        const QString data = QStringLiteral("Pellan.Dat");
        const QString isFolder = QStringLiteral("Is a directory");
        const QString denied = QStringLiteral("Permission denied");

        QTest::newRow("Tmp.Tmp is a folder, Sort Topic") << scratchFolder << editAnd("Sort_topic") << scratch << isFolder;
        QTest::newRow("Tmp.Tmp is a folder, Add") << scratchFolder << editAnd("AddRecord", 0) << scratch << isFolder;
        QTest::newRow("Tmp.Tmp is a folder, Delete") << scratchFolder << editAnd("DeleteRecord") << scratch << isFolder;
        QTest::newRow("read-only Tmp.Tmp, Sort Book") << scratchReadOnly << editAnd("Sort_Book") << scratch << denied;
        QTest::newRow("read-only Tmp.Tmp, Add") << scratchReadOnly << editAnd("AddRecord", 0) << scratch << denied;
        QTest::newRow("read-only Tmp.Tmp, Delete") << scratchReadOnly << editAnd("DeleteRecord") << scratch << denied;
        QTest::newRow("read-only Pellan.Dat, an edit and Sort Topic")
            << dataReadOnly << editAnd("Sort_topic") << data << denied;
        QTest::newRow("read-only Pellan.Dat, Add") << dataReadOnly << editAnd("AddRecord", 0) << data << denied;
        QTest::newRow("read-only Pellan.Dat, Delete") << dataReadOnly << editAnd("DeleteRecord") << data << denied;
        QTest::newRow("read-only folder, an edit and Sort Book")
            << folderReadOnly << editAnd("Sort_Book") << data << denied;
    }
    void editorRefusesAndLosesNothing()
    {
        QFETCH(Prepare, obstruct);
        QFETCH(Act, act);
        QFETCH(QString, file);
        QFETCH(QString, reason);
        AppFixture &app = *m_app;
        writeData(app, encodeRecords(threeRecords()));
        EditorDriver driver{app};
        driver.open();
        app.host.messages.clear();
        obstruct(app);
        const QMap<QString, QByteArray> before = snapshot(app.host.programFolder());

        act(app);
        if (QTest::currentTestFailed())
            return;
        const QString typed = driver.field(Editor::TopicField)->text();

        QFile::setPermissions(app.host.programFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(snapshot(app.host.programFolder()), before);
        QCOMPARE(app.host.messages.size(), 1);
        const FakeHost::Message shown = app.host.messages.first();
        QCOMPARE(shown.title, QStringLiteral("Orvane"));
        QVERIFY2(shown.prompt.contains(QStringLiteral("\u201C%1\u201D").arg(file)) && shown.prompt.contains(reason),
                 qPrintable(shown.prompt));
        QCOMPARE(typed, QStringLiteral("Edited"));
        QCOMPARE(app.store.RecordCount, 3);
        QVERIFY(app.forms.isLoaded(FormId::Editor));
        QCOMPARE(app.exitStatus, -1);
    }

private:
    std::unique_ptr<AppFixture> m_app;
};

QTEST_MAIN(TestHostileFiles)
#include "test_hostile_files.moc"

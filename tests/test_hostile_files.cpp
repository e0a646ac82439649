#include "cli/command_line.h"
#include "host/wave_file.h"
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
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableView>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <cstdio>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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
        struct stat kind {};
        ::lstat(QFile::encodeName(info.filePath()).constData(), &kind);
        if (info.isSymLink())
            entry += "link to " + QFile::encodeName(info.symLinkTarget());
        else if (info.isDir())
            entry += "folder";
        else if (S_ISREG(kind.st_mode))
            entry += "file " + readFileBytes(info.filePath());
        else
            // Reading a pipe would wait for a writer.
            entry += "no regular file";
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

bool isRegularFile(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// Another program puts a list of its own in place, the way a restore or a sync does: a
// new file renamed over the name.
const QList<VerseRecord> &theirRecords()
{
    static const QList<VerseRecord> records = {
        makeRecord("Exodus", 20, 3, "Thou shalt have no other gods before me.", "Law"),
        makeRecord("Ruth", 1, 16, "Whither thou goest, I will go.", "Loyalty"),
    };
    return records;
}

void replaceFromOutside(AppFixture &app)
{
    const QString theirs = app.host.path(QStringLiteral("theirs.dat"));
    writeFileBytes(theirs, encodeRecords(theirRecords()));
    QVERIFY(std::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(app.dataPath()).constData()) == 0);
}

// What another program does to the list in place while the editor shows it, the way
// `cat more.Dat >> Pellan.Dat`, a script or a sync tool that writes into the file does.
void appendFromOutside(AppFixture &app)
{
    QFile list(app.dataPath());
    QVERIFY(list.open(QIODevice::WriteOnly | QIODevice::Append));
    QCOMPARE(list.write(encodeRecords(theirRecords())), qint64(theirRecords().size() * 471));
}

void cutFromOutside(AppFixture &app, qint64 records)
{
    QVERIFY(QFile::resize(app.dataPath(), records * 471));
}

// When the list's contents last changed, to the nanosecond the file system keeps.
qint64 modifiedAt(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// Writes their first record over record 2, leaving the length as it was. A file system
// keeps the time of a change only as finely as its clock ticks, so the write is made
// again until the time has moved, as it would for any later change.
void rewriteFromOutside(AppFixture &app)
{
    const qint64 before = modifiedAt(app.dataPath());
    const auto rewrite = [&] {
        QFile list(app.dataPath());
        if (!list.open(QIODevice::ReadWrite) || !list.seek(471))
            return false;
        list.write(encodeRecords({theirRecords().first()}));
        list.close();
        return modifiedAt(app.dataPath()) != before;
    };
    QTRY_VERIFY(rewrite());
}

// Ends any wait on the named pipe at `path` that has lasted long enough to be one: the
// pipe is opened at both ends for a moment, which lets an open waiting for a writer or a
// reader return and a read waiting for data end. waited() then tells that it had to. A
// program that never waits on the pipe leaves the watch with nothing to do.
class PipeWatch {
public:
    explicit PipeWatch(const QString &path)
        : m_path(QFile::encodeName(path))
        , m_thread([this] { watch(); })
    {
    }
    ~PipeWatch()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_ended.notify_one();
        m_thread.join();
    }
    PipeWatch(const PipeWatch &) = delete;
    PipeWatch &operator=(const PipeWatch &) = delete;

    bool waited() const { return m_waited; }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_ended.wait_for(lock, std::chrono::seconds(30), [this] { return m_done; }))
            return;
        m_waited = true;
        const int fd = ::open(m_path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }

    QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::atomic<bool> m_waited = false;
    std::thread m_thread;
};

// What the user is told by an attempt: the windows' messages, or the command line's lines
// on standard error.
using Attempt = std::function<QStringList(AppFixture &)>;

QStringList shownMessages(const AppFixture &app)
{
    QStringList shown;
    for (const FakeHost::Message &message : app.host.messages)
        shown << message.prompt;
    return shown;
}

// The windows' start-up, and the main window's Edit after it, as a user whom permissions
// bind.
QStringList startUpAndEdit(AppFixture &app, bool edit)
{
    ObeyFilePermissions obey;
    startUp(app);
    if (edit && app.forms.isLoaded(FormId::Calendar))
        app.child<QPushButton>(FormId::Calendar, "GotoEdit")->click();
    return shownMessages(app);
}

// A button of the open editor, as a user whom permissions bind.
Attempt editorButton(const char *button)
{
    return [button](AppFixture &app) {
        EditorDriver driver{app};
        driver.open();
        app.host.messages.clear();
        app.host.printToPdf = true;
        ObeyFilePermissions obey;
        driver.click(button);
        return shownMessages(app);
    };
}

// The command line on the program folder's list, as a user whom permissions bind.
Attempt commandLine(QStringList arguments)
{
    return [arguments](AppFixture &app) {
        QStringList errors;
        CommandLineContext context;
        context.findList = [list = app.dataPath()](const QString &) { return Expected<QString>(list); };
        context.out = [](QByteArrayView) { return true; };
        context.err = [&](const QString &line) { errors << line; };
        context.random = [] { return 0.0f; };
        context.notify = [](const Notification &) { return std::optional<QString>(); };
        QStringList full{QStringLiteral("morningquill")};
        for (const QString &argument : arguments)
            full << QString(argument).replace(QStringLiteral("%FOLDER%"), app.host.programFolder());
        ObeyFilePermissions obey;
        runCommandLine(full, context);
        return errors;
    };
}

// Puts at `name` in the program folder something that is no regular file.
using Obstacle = std::function<void(const QString &path)>;

void makePipe(const QString &path)
{
    // A pipe the user may only read: an open for reading and writing is refused, and an
    // open for reading alone waits for a writer unless it is told not to.
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0444) == 0);
}

void makeSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    QVERIFY(std::size_t(native.size()) < sizeof address.sun_path);
    std::copy(native.begin(), native.end(), address.sun_path);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    QVERIFY(bound);
}

void linkToDevice(const QString &path)
{
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
}

} // namespace

Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Attempt)
Q_DECLARE_METATYPE(Obstacle)

class TestHostileFiles : public QObject {
    Q_OBJECT

private slots:
    void init() { m_app = std::make_unique<AppFixture>(); }
    void cleanup()
    {
        // A row may have made the folder read-only; the temporary folder must still go.
        QFile::setPermissions(m_app->host.programFolder(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (m_holder) {
            m_holder->closeWriteChannel();
            m_holder->waitForFinished();
            m_holder.reset();
        }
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
            QCOMPARE(app.store.recordCount(), records);
            QCOMPARE(app.host.sounds, QStringList{app.host.path(QStringLiteral("pellan.wav"))});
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
        QCOMPARE(app.store.recordCount(), 3);
        QVERIFY(app.forms.isLoaded(FormId::Editor));
        QCOMPARE(app.exitStatus, -1);
    }

    // The main window only reads the list; the editor opens only where the list may be
    // written and no other process is editing it. Refused, the program says why, stays on
    // its main window and writes nothing.
    void editIsRefused_data()
    {
        QTest::addColumn<Prepare>("prepare");
        QTest::addColumn<Act>("start");
        QTest::addColumn<QString>("message");
        QTest::newRow("another copy of the program is editing")
            << Prepare([this](AppFixture &app) { holdEditLock(app); }) << Act(startUp)
            << "The verse list is open for editing in another Morningquill window.";
        QTest::newRow("an import is adding to the list")
            << Prepare([this](AppFixture &app) { holdEditLock(app, QStringLiteral("import")); }) << Act(startUp)
            << "An import is adding to the verse list. Press Edit again once it has finished.";
        QTest::newRow("read-only Pellan.Dat")
            << Prepare([](AppFixture &app) { readOnly(app.dataPath()); }) << Act(startUpObeyingPermissions)
            << "Could not edit \u201CPellan.Dat\u201D in the folder \u201C%1\u201D: you may read this list but "
               "not change it, so the editor stays closed.";
    }
    void editIsRefused()
    {
        QFETCH(Prepare, prepare);
        QFETCH(Act, start);
        QFETCH(QString, message);
        AppFixture &app = *m_app;
        writeData(app, encodeRecords(threeRecords()));
        prepare(app);
        start(app);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(app.host.messages.size(), 0);
        QCOMPARE(app.child<QLabel>(FormId::Calendar, "Info")->text(), QStringLiteral("Genesis        1 : 1"));
        const QMap<QString, QByteArray> before = snapshot(app.host.programFolder());

        {
            ObeyFilePermissions obey;
            app.child<QPushButton>(FormId::Calendar, "GotoEdit")->click();
        }

        QCOMPARE(app.host.messages.size(), 1);
        QCOMPARE(app.host.messages.first().prompt, message.arg(QDir::toNativeSeparators(app.host.programFolder())));
        QVERIFY(!app.forms.isLoaded(FormId::Editor));
        QVERIFY(app.forms.isLoaded(FormId::Calendar));
        QCOMPARE(app.exitStatus, -1);
        QCOMPARE(snapshot(app.host.programFolder()), before);
    }

    // While the editor is open no other process may take its lock; once it returns to the
    // main window, another may.
    void editorHoldsTheListUntilItCloses()
    {
        AppFixture &app = *m_app;
        writeData(app, encodeRecords(threeRecords()));
        EditorDriver driver{app};
        driver.open();
        QCOMPARE(runEditLockHolder(app), QStringLiteral("held elsewhere"));

        driver.click("ExitButton");
        QVERIFY(app.forms.isLoaded(FormId::Calendar));
        QCOMPARE(runEditLockHolder(app), QStringLiteral("locked"));
    }

    // Another program replaces the list while the editor is open. A write into the file the
    // editor still holds would never reach the list, and a rebuild from it would throw the
    // new list away: every write is refused instead, the new list is read into the grid,
    // and what was typed stays in the fields.
    void listReplacedMeanwhileIsReadAgainNotOverwritten_data()
    {
        QTest::addColumn<Act>("act");
        QTest::newRow("Next storing an edit") << editAnd("Next");
        QTest::newRow("Add") << editAnd("AddRecord", 0);
        QTest::newRow("Sort Topic") << editAnd("Sort_topic");
        QTest::newRow("Delete") << editAnd("DeleteRecord");
    }
    void listReplacedMeanwhileIsReadAgainNotOverwritten()
    {
        QFETCH(Act, act);
        AppFixture &app = *m_app;
        writeData(app, encodeRecords(threeRecords()));
        EditorDriver driver{app};
        driver.open();
        app.host.messages.clear();
        replaceFromOutside(app);

        act(app);

        QCOMPARE(driver.data(), encodeRecords(theirRecords()));
        QCOMPARE(app.host.messages.size(), 1);
        const QString shown = app.host.messages.first().prompt;
        QVERIFY2(shown.contains(QStringLiteral("another program replaced")) && shown.contains(u"\u201CPellan.Dat\u201D")
                     && shown.contains(QStringLiteral("read again")),
                 qPrintable(shown));
        QCOMPARE(driver.field(Editor::TopicField)->text(), QStringLiteral("Edited"));
        QCOMPARE(app.store.recordCount(), 2);
        QCOMPARE(driver.cell(1, 0).trimmed(), QStringLiteral("Exodus"));
        QCOMPARE(driver.cell(2, 0).trimmed(), QStringLiteral("Ruth"));
        QCOMPARE(driver.cell(3, 0).trimmed(), QString());
        QVERIFY(app.forms.isLoaded(FormId::Editor));
    }

    // Another program cuts the list shorter in place while the editor shows it, the way
    // copying a backup over it or emptying it does. The grid's rows past the cut show blank
    // instead of ending the program; the user is told the list changed, the grid is read
    // again, what was typed stays in the fields, and nothing is written.
    void listCutShorterMeanwhileIsReadAgainNotOverwritten_data()
    {
        QTest::addColumn<QByteArray>("theirs");
        QTest::addColumn<bool>("storeEdit");
        QTest::newRow("emptied, grid shown") << QByteArray() << false;
        QTest::newRow("copied over, grid shown") << encodeRecords(theirRecords()) << false;
        QTest::newRow("copied over, edit of a lost row stored") << encodeRecords(theirRecords()) << true;
    }
    void listCutShorterMeanwhileIsReadAgainNotOverwritten()
    {
        QFETCH(QByteArray, theirs);
        QFETCH(bool, storeEdit);
        AppFixture &app = *m_app;
        // Enough records to fill pages past the one the shorter list still holds.
        const qint32 count = 3 * qint32(::sysconf(_SC_PAGESIZE)) / qint32(VerseRecord::Size) + 1;
        QList<VerseRecord> ours;
        for (qint32 n = 0; n < count; ++n)
            ours.append(threeRecords().at(n % 3));
        writeData(app, encodeRecords(ours));
        EditorDriver driver{app};
        driver.open();
        if (storeEdit) {
            driver.clickRow(count);
            driver.type(Editor::TopicField, QStringLiteral("Edited"));
        }
        app.host.messages.clear();

        QFile list(app.dataPath());
        QVERIFY(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(list.write(theirs), theirs.size());
        list.close();

        auto *grid = app.child<QTableView>(FormId::Editor, "Grid1");
        QVERIFY(grid);
        if (storeEdit) {
            driver.click("Next");
        } else {
            grid->scrollToBottom();
            grid->viewport()->repaint();
            QCOMPARE(driver.cell(count, 0), QString());
            QVERIFY(app.host.messages.isEmpty());
        }

        QTRY_COMPARE(app.host.messages.size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(app.host.messages.size(), 1);
        const QString shown = app.host.messages.first().prompt;
        QVERIFY2(shown.contains(QStringLiteral("another program changed")) && shown.contains(u"\u201CPellan.Dat\u201D")
                     && shown.contains(QStringLiteral("read again")),
                 qPrintable(shown));
        QCOMPARE(driver.data(), theirs);
        const auto theirCount = qint32(theirs.size() / qsizetype(VerseRecord::Size));
        QCOMPARE(app.store.recordCount(), theirCount);
        QCOMPARE(grid->model()->rowCount(), theirCount + 1);
        if (theirCount > 0)
            QCOMPARE(driver.cell(1, 0).trimmed(), QStringLiteral("Exodus"));
        if (storeEdit)
            QCOMPARE(driver.field(Editor::TopicField)->text(), QStringLiteral("Edited"));
        grid->viewport()->repaint();
        QCoreApplication::processEvents();
        QCOMPARE(app.host.messages.size(), 1);
        QVERIFY(app.forms.isLoaded(FormId::Editor));
    }

    // Another program changes the list in place while the editor shows it: it appends
    // records, cuts the list shorter or writes over a record. The file keeps its name and
    // its inode, so only its length and the time of its last change tell. Every write and
    // rebuild is refused, so nothing it put there is dropped, padded with empty records or
    // written over; the user is told, the list is read again, and what was typed stays in
    // the fields. The last record's destroy is refused the same way.
    void listChangedInPlaceMeanwhileIsReadAgainNotOverwritten_data()
    {
        QTest::addColumn<int>("ours");
        QTest::addColumn<Step>("change");
        QTest::addColumn<Act>("act");
        // The messages the action shows before it writes: the destroy asks first.
        QTest::addColumn<int>("questions");
        // The change comes while the rebuild writes the new list, once it has looked at
        // the list it read, rather than before the action.
        QTest::addColumn<bool>("whileWritten");

        const Step append = appendFromOutside;
        const Step cutToOne = [](AppFixture &app) { cutFromOutside(app, 1); };
        const Step empty = [](AppFixture &app) { cutFromOutside(app, 0); };
        const Step rewrite = rewriteFromOutside;
        const Act destroy = editAnd("DeleteRecord", 0);
        QTest::newRow("appended, Sort Topic") << 3 << append << editAnd("Sort_topic") << 0 << false;
        QTest::newRow("appended, Sort Book") << 3 << append << editAnd("Sort_Book") << 0 << false;
        QTest::newRow("appended, Add") << 3 << append << editAnd("AddRecord", 0) << 0 << false;
        QTest::newRow("appended, Delete") << 3 << append << editAnd("DeleteRecord") << 0 << false;
        QTest::newRow("appended, Next storing an edit") << 3 << append << editAnd("Next") << 0 << false;
        QTest::newRow("appended, the last record destroyed") << 1 << append << destroy << 1 << false;
        QTest::newRow("cut, Sort Topic") << 3 << cutToOne << editAnd("Sort_topic") << 0 << false;
        QTest::newRow("cut, Sort Book") << 3 << cutToOne << editAnd("Sort_Book") << 0 << false;
        QTest::newRow("cut, Add") << 3 << cutToOne << editAnd("AddRecord", 0) << 0 << false;
        QTest::newRow("cut, Delete") << 3 << cutToOne << editAnd("DeleteRecord") << 0 << false;
        QTest::newRow("cut, Next storing an edit of a record kept")
            << 3 << cutToOne << editAnd("Next", 1) << 0 << false;
        QTest::newRow("emptied, the last record destroyed") << 1 << empty << destroy << 1 << false;
        QTest::newRow("rewritten at the same length, Sort Topic")
            << 3 << rewrite << editAnd("Sort_topic") << 0 << false;
        QTest::newRow("rewritten at the same length, Next storing an edit")
            << 3 << rewrite << editAnd("Next", 3) << 0 << false;
        QTest::newRow("appended while the sorted list is written, Sort Topic")
            << 3 << append << editAnd("Sort_topic") << 0 << true;
        QTest::newRow("cut while the new list is written, Delete") << 3 << cutToOne << editAnd("DeleteRecord") << 0
                                                                   << true;
    }
    void listChangedInPlaceMeanwhileIsReadAgainNotOverwritten()
    {
        QFETCH(int, ours);
        QFETCH(Step, change);
        QFETCH(Act, act);
        QFETCH(int, questions);
        QFETCH(bool, whileWritten);
        AppFixture &app = *m_app;
        writeData(app, encodeRecords(threeRecords().mid(0, ours)));
        EditorDriver driver{app};
        driver.open();
        app.host.messages.clear();
        std::optional<QByteArray> theirs;
        const auto changeNow = [&] {
            change(app);
            theirs = driver.data();
        };
        if (whileWritten)
            app.host.onCancelQuestion = [&](int asked) {
                if (asked == 1)
                    changeNow();
            };
        else
            changeNow();
        if (QTest::currentTestFailed())
            return;

        act(app);
        if (QTest::currentTestFailed())
            return;

        QVERIFY(theirs);
        QCOMPARE(driver.data(), *theirs);
        QCOMPARE(app.host.messages.size(), questions + 1);
        const QString shown = app.host.messages.last().prompt;
        QVERIFY2(shown.contains(QStringLiteral("another program changed")) && shown.contains(u"\u201CPellan.Dat\u201D")
                     && shown.contains(QStringLiteral("read again")),
                 qPrintable(shown));
        QCOMPARE(driver.field(Editor::TopicField)->text(), QStringLiteral("Edited"));
        const auto theirCount = qint32(theirs->size() / qsizetype(VerseRecord::Size));
        QCOMPARE(app.store.recordCount(), theirCount);
        QCOMPARE(app.child<QTableView>(FormId::Editor, "Grid1")->model()->rowCount(), theirCount + 1);
        if (theirCount > 0)
            QCOMPARE(driver.cell(theirCount, 0).trimmed(), readRecords(app.dataPath()).last().book.trimmed());
        QVERIFY(app.forms.isLoaded(FormId::Editor));
        QCOMPARE(app.exitStatus, -1);
    }

    // Under every name the program opens, a named pipe, a socket or a device is refused
    // with one message that names the file, and nothing waits: a pipe would otherwise hold
    // the open until some writer came, freezing the window or the command line for good.
    // The list stays as it was.
    void noFileUnderANameIsRefusedWithoutWaiting_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Obstacle>("obstacle");
        QTest::addColumn<Attempt>("attempt");
        // A part of the one message expected; empty when the user is to be told nothing.
        QTest::addColumn<QString>("reason");

        const Obstacle pipe = makePipe;
        const QString notAFile = QStringLiteral("it is not a regular file");
        const QString inTheWay = QStringLiteral("it is in the way of the new version and is not a regular file");
        const Attempt startUp = [](AppFixture &app) { return startUpAndEdit(app, false); };
        const Attempt edit = [](AppFixture &app) { return startUpAndEdit(app, true); };
        const QString csv = QStringLiteral("%FOLDER%/more.csv");
        const QString list = QStringLiteral("Pellan.Dat");
        const QString lock = QStringLiteral(".Pellan.lock");

        QTest::newRow("Pellan.Dat, start-up") << list << pipe << startUp << notAFile;
        QTest::newRow("Pellan.Dat, --verse") << list << pipe << commandLine({"--verse"}) << notAFile;
        QTest::newRow("Pellan.Dat, --export") << list << pipe << commandLine({"--export", "-"}) << notAFile;
        QTest::newRow("Pellan.Dat, --import") << list << pipe << commandLine({"--import", csv}) << notAFile;
        QTest::newRow("Pellan.Dat a socket, start-up") << list << Obstacle(makeSocket) << startUp << notAFile;
        QTest::newRow("Pellan.Dat a link to a device, --import")
            << list << Obstacle(linkToDevice) << commandLine({"--import", csv}) << notAFile;
        QTest::newRow("the CSV file, --import")
            << "more.csv" << pipe << commandLine({"--import", csv}) << QStringLiteral("a named pipe, not a file");
        QTest::newRow(".Pellan.lock, Edit") << lock << pipe << edit << notAFile;
        QTest::newRow(".Pellan.lock, --import") << lock << pipe << commandLine({"--import", csv}) << notAFile;
        QTest::newRow(".Pellan.lock a socket, Edit") << lock << Obstacle(makeSocket) << edit << notAFile;
        QTest::newRow("Tmp.Tmp, Sort Topic") << "Tmp.Tmp" << pipe << editorButton("Sort_topic") << notAFile;
        QTest::newRow(".Pellan.Dat.new, Sort Book") << ".Pellan.Dat.new" << pipe << editorButton("Sort_Book")
                                                    << inTheWay;
        QTest::newRow(".Tmp.Tmp.new, Add") << ".Tmp.Tmp.new" << pipe << editorButton("AddRecord") << inTheWay;
        QTest::newRow("Pellan.pdf, Print") << "Pellan.pdf" << pipe << editorButton("Print") << notAFile;
        // The start-up takes the user's sound; the host then finds no sound it can play in
        // it and gives the desktop's beep, with nothing to tell.
        QTest::newRow("Pellan.wav, start-up")
            << "Pellan.wav" << pipe << Attempt([](AppFixture &app) {
                   QStringList told = startUpAndEdit(app, false);
                   for (const QString &sound : app.host.sounds) {
                       if (!playableWave(sound).isEmpty())
                           told << QStringLiteral("plays ") + sound;
                   }
                   return told;
               })
            << QString();
    }
    void noFileUnderANameIsRefusedWithoutWaiting()
    {
        QFETCH(QString, name);
        QFETCH(Obstacle, obstacle);
        QFETCH(Attempt, attempt);
        QFETCH(QString, reason);
        AppFixture &app = *m_app;
        writeData(app, encodeRecords(threeRecords()));
        writeFileBytes(app.host.path(QStringLiteral("more.csv")),
                       "book,chapter,verse,text,topic,hidden\r\nRuth,1,16,Whither thou goest,Loyalty,0\r\n");
        const QString path = app.host.path(name);
        QFile::remove(path);
        obstacle(path);
        if (QTest::currentTestFailed())
            return;
        const QMap<QString, QByteArray> before = snapshot(app.host.programFolder());

        QStringList told;
        bool waited = false;
        {
            PipeWatch watch(path);
            told = attempt(app);
            waited = watch.waited();
        }
        if (QTest::currentTestFailed())
            return;

        QVERIFY2(!waited, "the program waited on what lies under the name");
        if (reason.isEmpty()) {
            QCOMPARE(told, QStringList());
        } else {
            QCOMPARE(told.size(), 1);
            // The program names a file the user named by the path given, its own by its name.
            QVERIFY2(told.first().contains(name + QStringLiteral("\u201D")) && told.first().contains(reason),
                     qPrintable(told.first()));
        }
        QMap<QString, QByteArray> after = snapshot(app.host.programFolder());
        // The lock file an attempt makes is the program's own, and holds nothing of the list.
        if (!before.contains(lock()))
            after.remove(lock());
        QCOMPARE(after, before);
    }

    // Deleting the last record of a list kept under a link destroys the list the link
    // points to, not the link: the next start makes the new, empty list where the link
    // points, so the list stays where the user keeps it.
    void lastRecordOfALinkedListGoesAndTheLinkStays()
    {
        AppFixture &app = *m_app;
        QVERIFY(QDir(app.host.programFolder()).mkdir(QStringLiteral("synced")));
        const QString target = app.host.path(QStringLiteral("synced/list.dat"));
        writeFileBytes(target, encodeRecords(threeRecords().mid(0, 1)));
        QVERIFY(QFile::link(QStringLiteral("synced/list.dat"), app.dataPath()));
        EditorDriver driver{app};
        driver.open();
        app.host.messages.clear();
        app.host.answers = {MessageAnswer::Ok};

        driver.click("DeleteRecord");

        QCOMPARE(app.host.messages.size(), 1);
        QCOMPARE(app.host.messages.first().title, QStringLiteral("About to DELETE file!"));
        QCOMPARE(app.exitStatus, 0);
        QCOMPARE(QFileInfo(app.dataPath()).symLinkTarget(), target);
        QVERIFY(!QFileInfo::exists(target));

        Store next(app.dataPath());
        QVERIFY(!next.open());
        QCOMPARE(next.recordCount(), 0);
        QCOMPARE(QFileInfo(app.dataPath()).symLinkTarget(), target);
        QVERIFY(isRegularFile(target));
    }

    // Links and shared files under the names of the list's companions are replaced by files
    // of their own and never written through; the list itself may be a link, which stays,
    // and its target gets the new list.
    void linksAreReplacedNotWrittenThrough_data()
    {
        QTest::addColumn<Prepare>("prepare");
        QTest::addColumn<Act>("act");
        QTest::addColumn<Step>("check");

        const auto other = [](AppFixture &app) { return app.host.path(QStringLiteral("other")); };
        const auto scratch = [](AppFixture &app) { return app.host.path(QStringLiteral("Tmp.Tmp")); };
        QTest::newRow("Tmp.Tmp links to another file, Sort Topic")
            << Prepare([=](AppFixture &app) {
                   writeFileBytes(other(app), "mine");
                   QVERIFY(QFile::link(other(app), scratch(app)));
               })
            << Act([](AppFixture &app) { EditorDriver{app}.click("Sort_topic"); })
            << Step([=](AppFixture &app) {
                   QCOMPARE(readFileBytes(other(app)), QByteArray("mine"));
                   QVERIFY(isRegularFile(scratch(app)));
                   QCOMPARE(readFileBytes(scratch(app)), EditorDriver{app}.data());
                   QCOMPARE(app.host.messages.size(), 0);
               });
        QTest::newRow("Tmp.Tmp links to Pellan.Dat, Delete")
            << Prepare([=](AppFixture &app) { QVERIFY(QFile::link(app.dataPath(), scratch(app))); })
            << Act([](AppFixture &app) {
                   EditorDriver driver{app};
                   driver.clickRow(2);
                   driver.click("DeleteRecord");
               })
            << Step([=](AppFixture &app) {
                   // Deleting Psalms leaves Genesis and John; by topic, Creation comes first.
                   QCOMPARE(EditorDriver{app}.data(), encodeRecords({threeRecords()[0], threeRecords()[2]}));
                   QVERIFY(isRegularFile(scratch(app)));
                   QCOMPARE(app.host.messages.size(), 0);
               });
        QTest::newRow("Tmp.Tmp is a hard link to Pellan.Dat, Delete on a disk that fills")
            << Prepare([=](AppFixture &app) {
                   QVERIFY(::link(QFile::encodeName(app.dataPath()).constData(),
                                  QFile::encodeName(scratch(app)).constData())
                           == 0);
               })
            << Act([](AppFixture &app) {
                   EditorDriver driver{app};
                   driver.clickRow(2);
                   // The scratch copy goes out in the first write, the new list in the second.
                   FailingWrites full(2, FailingWrites::FromThenOn);
                   driver.click("DeleteRecord");
               })
            << Step([](AppFixture &app) {
                   QCOMPARE(EditorDriver{app}.data(), encodeRecords(threeRecords()));
                   QCOMPARE(app.host.messages.size(), 1);
                   QVERIFY(app.host.messages.first().prompt.contains(QStringLiteral("No space left on device")));
               });
        QTest::newRow("Pellan.pdf links to another file, Print")
            << Prepare([=](AppFixture &app) {
                   app.host.printToPdf = true;
                   writeFileBytes(other(app), "mine");
                   QVERIFY(QFile::link(other(app), app.host.path(QStringLiteral("Pellan.pdf"))));
               })
            << Act([](AppFixture &app) { EditorDriver{app}.click("Print"); })
            << Step([=](AppFixture &app) {
                   const QString pdf = app.host.path(QStringLiteral("Pellan.pdf"));
                   QCOMPARE(readFileBytes(other(app)), QByteArray("mine"));
                   QVERIFY(isRegularFile(pdf));
                   QVERIFY(readFileBytes(pdf).startsWith("%PDF"));
               });
        QTest::newRow("Pellan.Dat links into another folder, an edit and Sort Topic")
            << Prepare([](AppFixture &app) {
                   QVERIFY(QDir(app.host.programFolder()).mkdir(QStringLiteral("synced")));
                   const QString target = app.host.path(QStringLiteral("synced/list.dat"));
                   QVERIFY(QFile::rename(app.dataPath(), target));
                   QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
                   QVERIFY(QFile::link(QStringLiteral("synced/list.dat"), app.dataPath()));
               })
            << Act([](AppFixture &app) {
                   EditorDriver driver{app};
                   driver.clickRow(2);
                   driver.type(Editor::TopicField, QStringLiteral("Edited"));
                   driver.click("Sort_topic");
               })
            << Step([](AppFixture &app) {
                   const QString target = app.host.path(QStringLiteral("synced/list.dat"));
                   QCOMPARE(QFileInfo(app.dataPath()).symLinkTarget(), target);
                   VerseRecord edited = threeRecords()[1];
                   edited.topic.assign(QStringLiteral("Edited"));
                   QCOMPARE(readFileBytes(target), encodeRecords({threeRecords()[0], edited, threeRecords()[2]}));
                   QCOMPARE(QFile::permissions(target) & ~(QFile::ReadUser | QFile::WriteUser),
                            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
                   QCOMPARE(QDir(app.host.path(QStringLiteral("synced"))).entryList(QDir::AllEntries | QDir::Hidden
                                                                                     | QDir::NoDotAndDotDot),
                            QStringList{QStringLiteral("list.dat")});
                   QCOMPARE(app.host.messages.size(), 0);
               });
    }
    void linksAreReplacedNotWrittenThrough()
    {
        QFETCH(Prepare, prepare);
        QFETCH(Act, act);
        QFETCH(Step, check);
        AppFixture &app = *m_app;
        writeData(app, encodeRecords(threeRecords()));
        prepare(app);
        EditorDriver{app}.open();
        app.host.messages.clear();
        act(app);
        check(app);
    }

    // A replace keeps the owner and the permissions of the list; where the system does
    // not let the new file have the owner, the list is still saved and the user is told.
    void replaceKeepsOwnerAndMode_data()
    {
        QTest::addColumn<bool>("mayGiveAway");
        QTest::newRow("owner and mode kept") << true;
        QTest::newRow("owner cannot be kept") << false;
    }
    void replaceKeepsOwnerAndMode()
    {
        QFETCH(bool, mayGiveAway);
        if (::geteuid() != 0)
            QSKIP("only the superuser may give the list to another user here");
        AppFixture &app = *m_app;
        writeData(app, encodeRecords(threeRecords()));
        const QByteArray name = QFile::encodeName(app.dataPath());
        QVERIFY(::chown(name.constData(), 4242, 4243) == 0);
        QVERIFY(::chmod(name.constData(), 0640) == 0);
        EditorDriver driver{app};
        driver.open();
        app.host.messages.clear();
        {
            std::unique_ptr<ObeyFilePermissions> obey;
            if (!mayGiveAway)
                obey = std::make_unique<ObeyFilePermissions>(ObeyFilePermissions::Powers::Ownership);
            driver.click("Sort_Book");
        }

        QCOMPARE(driver.data(), encodeRecords({threeRecords()[0], threeRecords()[2], threeRecords()[1]}));
        struct stat info {};
        QVERIFY(::stat(name.constData(), &info) == 0);
        QCOMPARE(info.st_mode & 07777, 0640u);
        if (mayGiveAway) {
            QCOMPARE(info.st_uid, 4242u);
            QCOMPARE(info.st_gid, 4243u);
            QCOMPARE(app.host.messages.size(), 0);
        } else {
            QCOMPARE(app.host.messages.size(), 1);
            const QString shown = app.host.messages.first().prompt;
            QVERIFY2(shown.startsWith(QStringLiteral("Could not keep the owner of \u201CPellan.Dat\u201D"))
                         && shown.contains(QStringLiteral("Operation not permitted")),
                     qPrintable(shown));
        }
    }

    // A kill during a replace leaves its hidden temporary file; the next start removes
    // it, when it is a regular file and no editor may be writing it.
    void startUpRemovesALeftoverTemporaryFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("removed");
        QTest::newRow("the list's") << ".Pellan.Dat.new" << false << false << true;
        QTest::newRow("the scratch file's") << ".Tmp.Tmp.new" << false << false << true;
        QTest::newRow("a link under the name") << ".Pellan.Dat.new" << true << false << false;
        QTest::newRow("another copy is editing") << ".Pellan.Dat.new" << false << true << false;
    }
    void startUpRemovesALeftoverTemporaryFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, link);
        QFETCH(bool, editing);
        QFETCH(bool, removed);
        AppFixture &app = *m_app;
        writeData(app, encodeRecords(threeRecords()));
        const QString leftover = app.host.path(name);
        const QString other = app.host.path(QStringLiteral("other"));
        writeFileBytes(other, "mine");
        if (link)
            QVERIFY(QFile::link(other, leftover));
        else
            writeFileBytes(leftover, encodeRecords(threeRecords()).left(700));
        if (editing)
            holdEditLock(app);

        startUp(app);

        QCOMPARE(QFileInfo::exists(leftover) || QFileInfo(leftover).isSymLink(), !removed);
        QCOMPARE(readFileBytes(other), QByteArray("mine"));
        QCOMPARE(driverData(app), encodeRecords(threeRecords()));
        QCOMPARE(app.host.messages.size(), 0);
    }

private:
    static QByteArray driverData(AppFixture &app) { return EditorDriver{app}.data(); }
    static QString lock() { return EditLock::fileName(); }

    // Starts a second process that takes the editor's lock on the list, and waits until it
    // holds it. It lets go when the test ends.
    void holdEditLock(AppFixture &app, const QString &holder = QString())
    {
        m_holder = std::make_unique<QProcess>();
        QStringList arguments{app.host.programFolder()};
        if (!holder.isEmpty())
            arguments << holder;
        m_holder->start(QStringLiteral(EDIT_LOCK_HOLDER), arguments);
        QVERIFY(m_holder->waitForStarted());
        QVERIFY(m_holder->waitForReadyRead());
        QCOMPARE(m_holder->readLine().trimmed(), QByteArray("locked"));
    }

    // Runs a second process that tries the editor's lock once; what it says.
    static QString runEditLockHolder(AppFixture &app)
    {
        QProcess holder;
        holder.start(QStringLiteral(EDIT_LOCK_HOLDER), {app.host.programFolder()});
        holder.closeWriteChannel();
        if (!holder.waitForFinished())
            return QStringLiteral("did not end");
        return QString::fromLocal8Bit(holder.readAllStandardOutput()).trimmed();
    }

    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<QProcess> m_holder;
};

QTEST_MAIN(TestHostileFiles)
#include "test_hostile_files.moc"

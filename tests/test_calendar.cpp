/*
 * Tests the main window and, for the clock, the editor, by running the real forms against a fake
 * host that supplies the time, the random numbers and the folders and records sounds and messages.
 * Each test first prepares the host and the data file, then shows the Calendar form, since the
 * load reads them all, and finally compares the labels, timers, sounds and exit status. The one
 * test without a form points the system's clock watch at a file of its own.
 */
#include "host/wall_clock_watch.h"
#include "mainwin/calendar.h"
#include "support/app_fixture.h"
#include "support/permissions.h"
#include "support/record_fixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Five records with distinct books and topics, so that a label shows which index was picked. Tests
// cut the list with mid(0, n), so the order matters: John must stay at index 2 and Philippians
// last.
QList<VerseRecord> fiveRecords()
{
    return {
        makeRecord("Genesis", 1, 1, "In the beginning God created the heaven and the earth.", "Creation"),
        makeRecord("Psalms", 23, 1, "The LORD is my shepherd; I shall not want.", "Comfort"),
        makeRecord("John", 3, 16, "For God so loved the world, that he gave his only begotten Son.", "Love"),
        makeRecord("Romans", 8, 28, "And we know that all things work together for good.", "Hope"),
        makeRecord("Philippians", 4, 13, "I can do all things through Christ which strengtheneth me.", "Strength"),
    };
}

// Pads with blanks up to the fixed field width, because the form shows verse and topic with the
// record's trailing blanks left on. Text longer than the width comes back unchanged, as QString
// makes an empty string from a negative count.
QString untrimmed(const QString &text, int width)
{
    return text + QString(width - text.size(), u' ');
}

} // namespace

// The slots ending in _data fill the table for the slot of the same name, which Qt Test then runs
// once per row.
class TestCalendar : public QObject {
    Q_OBJECT

private slots:
    // Runs before every row, not just every test function, so no row sees the files, random
    // numbers or open forms of the one before.
    void init() { m_app = std::make_unique<AppFixture>(); }
    void cleanup() { m_app.reset(); }

    void startUpShowsThePick_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<float>("r");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("topic");

        // With no record to pick, the credits fill both the verse box and the info label, which
        // still ends in the colon that otherwise parts chapter from verse. The topic stays empty.
        QTest::newRow("no records: the credits stand in")
            << 0 << 0.5f << "        by the Morningquill        authors, free to share : "
            << "     Morningquill version 1.1" << "";
        QTest::newRow("one record")
            << 1 << 0.99f << "Genesis        1 : 1"
            << untrimmed("In the beginning God created the heaven and the earth.", 400)
            << untrimmed("Creation", 50);
        // The pick is the whole part of r times the count: 0.5 * 5 = 2.5 gives index 2, John. The
        // book is padded to 15 columns before the chapter.
        QTest::newRow("middle of five")
            << 5 << 0.5f << "John           3 : 16"
            << untrimmed("For God so loved the world, that he gave his only begotten Son.", 400)
            << untrimmed("Love", 50);
        // The upper edge: 0.9999 * 5 = 4.9995 still gives index 4, the last record, and not one
        // past the end.
        QTest::newRow("last of five")
            << 5 << 0.9999f << "Philippians    4 : 13"
            << untrimmed("I can do all things through Christ which strengtheneth me.", 400)
            << untrimmed("Strength", 50);
    }
    void startUpShowsThePick()
    {
        QFETCH(int, records);
        QFETCH(float, r);
        QFETCH(QString, info);
        QFETCH(QString, text);
        QFETCH(QString, topic);
        // Must come before the form is shown, as the load counts the records and picks one. Zero
        // records write an empty file.
        writeFileBytes(m_app->dataPath(), encodeRecords(fiveRecords().mid(0, records)));
        m_app->host.randomNumbers = {r};

        m_app->forms.show(FormId::Calendar);

        QCOMPARE(m_app->child<QLabel>(FormId::Calendar, "Info")->text(), info);
        QCOMPARE(m_app->child<QPlainTextEdit>(FormId::Calendar, "txtcalendar")->toPlainText(), text);
        QCOMPARE(m_app->child<QLabel>(FormId::Calendar, "Topic")->text(), topic);
        QCOMPARE(m_app->store.recordCount(), records);
        // The random generator is seeded once per load, whether or not there is a record to pick.
        QCOMPARE(m_app->host.seedCalls, 1);
    }

    void startUpShowsDateClockCreditsAndPlaysTheSoundOnScreen()
    {
        writeFileBytes(m_app->dataPath(), encodeRecords(fiveRecords()));
        bool shownAtSound = false;
        // Visibility is noted at the moment the sound is asked for. Checked after show() returns,
        // it would not tell whether the window came up before the sound or after it.
        m_app->host.onSound = [this, &shownAtSound](const QString &) {
            shownAtSound = m_app->forms.form(FormId::Calendar)->isVisible();
        };

        const QString folderBefore = QDir::currentPath();
        m_app->forms.show(FormId::Calendar);

        QCOMPARE(m_app->child<QLabel>(FormId::Calendar, "Label4")->text(),
                 QStringLiteral("  Your Bible Verse for....   March  5,  2026"));
        QCOMPARE(m_app->child<QLabel>(FormId::Calendar, "time")->text(), QStringLiteral("9:07 AM"));
        QCOMPARE(m_app->child<QLabel>(FormId::Calendar, "Credits")->text(),
                 QStringLiteral("     Morningquill version 1.1        by the Morningquill        authors, free to share"));
        QCOMPARE(m_app->child<QLabel>(FormId::Calendar, "Picture1")->pixmap().size(), QSize(178, 134));
        QCOMPARE(m_app->host.sounds, QStringList{m_app->host.path(QStringLiteral("pellan.wav"))});
        QVERIFY(shownAtSound);
        // Every file is named by its full path; the working folder stays the user's.
        QCOMPARE(QDir::currentPath(), folderBefore);
        // A platform that gives the test window no focus reports no focus widget at all, and that
        // passes too; focus on any other widget fails.
        QVERIFY(m_app->child<QPushButton>(FormId::Calendar, "Command2")->hasFocus()
                || QApplication::focusWidget() == nullptr);
    }

    // The rows fix the order of preference: Pellan.wav, then pellan.wav, then any other spelling.
    // Rows with two files need a file system that tells case apart, or both names would be one
    // file.
    void startUpSoundTakesTheNameInAnyCase_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("played");
        QTest::newRow("as installed") << QStringList{"pellan.wav"} << "pellan.wav";
        QTest::newRow("renamed as the help says") << QStringList{"Pellan.wav"} << "Pellan.wav";
        QTest::newRow("the user's beside the installed one")
            << QStringList{"pellan.wav", "Pellan.wav"} << "Pellan.wav";
        QTest::newRow("any other spelling") << QStringList{"PELLAN.WAV"} << "PELLAN.WAV";
        QTest::newRow("the exact names before any other spelling")
            << QStringList{"PELLAN.WAV", "pellan.wav"} << "pellan.wav";
        // With no file present the host is still asked for the full path of pellan.wav, and
        // falling back to a default sound is left to it.
        QTest::newRow("missing: the host's default sound") << QStringList() << "pellan.wav";
    }
    void startUpSoundTakesTheNameInAnyCase()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, played);
        for (const QString &name : present)
            writeFileBytes(m_app->host.path(name), QByteArray("RIFF"));
        m_app->forms.show(FormId::Calendar);
        QCOMPARE(m_app->host.sounds, QStringList{m_app->host.path(played)});
    }

    // A list kept elsewhere than the program, as in a system-wide install: the user's own
    // sound lies beside the list, and without one the program's own plays.
    void startUpSoundIsTheUsersOwnElseTheProgramsOwn_data()
    {
        QTest::addColumn<QString>("besideList");
        QTest::addColumn<QString>("withProgram");
        QTest::addColumn<QString>("played");
        // The %LIST% and %SOUNDS% marks stand for folders whose paths are known only once the test
        // runs, which puts them in then.
        QTest::newRow("the user's own") << "Pellan.wav" << "pellan.wav" << "%LIST%/Pellan.wav";
        QTest::newRow("the program's chime") << "" << "pellan.wav" << "%SOUNDS%/pellan.wav";
        QTest::newRow("the program's, in any case") << "" << "PELLAN.WAV" << "%SOUNDS%/PELLAN.WAV";
        QTest::newRow("none: the host's default sound") << "" << "" << "%SOUNDS%/pellan.wav";
    }
    void startUpSoundIsTheUsersOwnElseTheProgramsOwn()
    {
        QFETCH(QString, besideList);
        QFETCH(QString, withProgram);
        QFETCH(QString, played);
        QTemporaryDir sounds;
        // Parts the program's sound folder from the folder of the list, so that the path played
        // shows which of the two was searched with success.
        m_app->host.soundFolderPath = sounds.path();
        if (!besideList.isEmpty())
            writeFileBytes(m_app->host.path(besideList), QByteArray("RIFF"));
        if (!withProgram.isEmpty())
            writeFileBytes(QDir(sounds.path()).filePath(withProgram), QByteArray("RIFF"));
        m_app->forms.show(FormId::Calendar);
        played.replace(QStringLiteral("%LIST%"), m_app->host.programFolder());
        played.replace(QStringLiteral("%SOUNDS%"), sounds.path());
        QCOMPARE(m_app->host.sounds, QStringList{played});
    }

    // A first start without a data file must leave an empty one behind and carry on, with the form
    // still loaded.
    void missingDataFileIsCreatedEmpty()
    {
        m_app->forms.show(FormId::Calendar);
        QVERIFY(QFile::exists(m_app->dataPath()));
        QCOMPARE(QFileInfo(m_app->dataPath()).size(), 0);
        QVERIFY(m_app->forms.isLoaded(FormId::Calendar));
    }

    // The clock wakes at the start of each minute as the wall clock reads at each tick, in
    // the main window and the editor alike; the ticks are fired here at once.
    void clockWakesAtTheNextMinute_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QTime>("then");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("wakesIn");
        for (const FormId window : {FormId::Calendar, FormId::Editor}) {
            const char *name = window == FormId::Calendar ? "main window" : "editor";
            QTest::addRow("%s: the minute ends", name)
                << int(window) << QTime(9, 8, 0, 3) << "9:08 AM" << 59997;
            // The wait is what remains of the minute: 60000 - 30000 ms here. It is reckoned from
            // the clock at the tick, not by adding a minute to the last one, so a clock that was
            // moved is caught up with.
            QTest::addRow("%s: the clock is set forward", name)
                << int(window) << QTime(15, 42, 30) << "3:42 PM" << 30000;
            // The hour after midnight reads as 12 AM, and 10.250 seconds into the minute leave
            // 49750 ms.
            QTest::addRow("%s: the clock is set back", name)
                << int(window) << QTime(0, 5, 10, 250) << "12:05 AM" << 49750;
            QTest::addRow("%s: a tick just before the minute's end", name)
                << int(window) << QTime(21, 30, 59, 900) << "9:30 PM" << 100;
        }
    }
    void clockWakesAtTheNextMinute()
    {
        QFETCH(int, window);
        QFETCH(QTime, then);
        QFETCH(QString, shown);
        QFETCH(int, wakesIn);
        const FormId id = FormId(window);
        const char *clockName = id == FormId::Calendar ? "time" : "Label2";
        m_app->host.clock = QDateTime(QDate(2026, 3, 5), QTime(9, 7, 20, 500));
        m_app->forms.show(FormId::Calendar);
        // The editor is opened as a user would, through the main window's button, so its clock
        // starts from the same 9:07:20.500.
        if (id == FormId::Editor)
            m_app->child<QPushButton>(FormId::Calendar, "GotoEdit")->click();
        QLabel *clock = m_app->child<QLabel>(id, clockName);
        QTimer *timer = m_app->child<QTimer>(id, "Timer1");
        QVERIFY(clock && timer);
        QCOMPARE(clock->text(), QStringLiteral("9:07 AM"));
        QVERIFY(timer->isActive() && timer->isSingleShot());
        // 20.5 seconds of the minute have passed, so 60000 - 20500 = 39500 ms remain.
        QCOMPARE(timer->interval(), 39500);

        m_app->host.clock = QDateTime(QDate(2026, 3, 5), then);
        // Emits the timer's signal by name without waiting for it. The running timer is not
        // stopped by this, so the new interval, more than isActive(), shows that the tick has set
        // it again.
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));

        QCOMPARE(clock->text(), shown);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), wakesIn);
    }

    // A clock set or a new time zone shows at once, not at the next minute.
    void clockFollowsAJumpAtOnce_data()
    {
        QTest::addColumn<int>("window");
        QTest::newRow("main window") << int(FormId::Calendar);
        QTest::newRow("editor") << int(FormId::Editor);
    }
    void clockFollowsAJumpAtOnce()
    {
        QFETCH(int, window);
        const FormId id = FormId(window);
        m_app->host.clock = QDateTime(QDate(2026, 3, 5), QTime(9, 7, 20));
        m_app->forms.show(FormId::Calendar);
        if (id == FormId::Editor)
            m_app->child<QPushButton>(FormId::Calendar, "GotoEdit")->click();
        QLabel *clock = m_app->child<QLabel>(id, id == FormId::Calendar ? "time" : "Label2");
        QTimer *timer = m_app->child<QTimer>(id, "Timer1");
        QVERIFY(clock && timer);

        m_app->host.clock = QDateTime(QDate(2026, 3, 5), QTime(14, 30, 45));
        // Stands in for the system's notice of a clock change; no timer tick takes part. The
        // timer, set for 40000 ms at 9:07:20, must be set anew for the 15 seconds left after
        // 14:30:45.
        emit m_app->host.clockEvents.changed();

        QCOMPARE(clock->text(), QStringLiteral("2:30 PM"));
        QCOMPARE(timer->interval(), 15000);
    }

    // The system's watch hears of a new time zone through the file that names it, which is
    // replaced, not written, each time the user picks a zone.
    void zoneFileReplacedIsAClockChange()
    {
        QTemporaryDir folder;
        const QString zone = folder.filePath(QStringLiteral("localtime"));
        // Writes the new content beside the zone file and renames it over the old one, so the
        // watched path gets a different file. The C rename() is used because QFile::rename()
        // refuses to overwrite an existing file.
        const auto replaceZone = [&](const QByteArray &content) {
            QFile file(zone + QStringLiteral(".new"));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
            file.close();
            QVERIFY(::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(zone).constData()) == 0);
        };
        // The file has to exist before the watch is made on it; this first replacement is not
        // counted, as the spy does not exist yet.
        replaceZone("first zone");
        SystemClockWatch watch(zone);
        QSignalSpy changes(&watch, &WallClockEvents::changed);

        replaceZone("second zone");
        QTRY_COMPARE(changes.count(), 1);
        // A second replacement shows that the watch outlives the file it began with and goes on
        // following the path.
        replaceZone("third zone");
        QTRY_COMPARE(changes.count(), 2);
    }

    void nextVerse_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<float>("r");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("topic");
        // Unlike start-up, the button does not fall back on the credits: with no records only the
        // bare separator is shown.
        QTest::newRow("no records") << 0 << 0.5f << " : " << "";
        QTest::newRow("one record") << 1 << 0.7f << "Genesis          1 : 1" << untrimmed("Creation", 50);
        // 0.2 * 5 = 1 gives index 1, Psalms. The button puts two more blanks after the 15-column
        // book than start-up does, so the chapter begins after 17 columns.
        QTest::newRow("two blanks after the book") << 5 << 0.2f << "Psalms           23 : 1"
                                                   << untrimmed("Comfort", 50);
    }
    void nextVerse()
    {
        QFETCH(int, records);
        QFETCH(float, r);
        QFETCH(QString, info);
        QFETCH(QString, topic);
        writeFileBytes(m_app->dataPath(), encodeRecords(fiveRecords().mid(0, records)));
        m_app->forms.show(FormId::Calendar);
        // Set only after the load, which makes a pick of its own; set earlier, r would serve that
        // pick instead of the click.
        m_app->host.randomNumbers = {r};

        QTest::mouseClick(m_app->child<QPushButton>(FormId::Calendar, "Command1"), Qt::LeftButton);

        QCOMPARE(m_app->child<QLabel>(FormId::Calendar, "Info")->text(), info);
        QCOMPARE(m_app->child<QLabel>(FormId::Calendar, "Topic")->text(), topic);
        // The one sound is that of start-up; asking for another verse plays none.
        QCOMPARE(m_app->host.sounds.size(), 1);
    }

    void countsPastSixteenBitsCanBePicked()
    {
        // A sparse file of 40,000 records whose last one is real.
        const qint64 records = 40000;
        QFile file(m_app->dataPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Records are 471 bytes each, so the last one starts at 39999 * 471 = 18839529. Growing
        // the file to that size leaves the records before it as zeros without writing them.
        QVERIFY(file.resize((records - 1) * 471));
        file.seek((records - 1) * 471);
        file.write(encodeRecords({fiveRecords().at(2)}));
        file.close();
        // 0.99999 * 40000 is about 39999.6, which gives index 39999. Both the count and the index
        // lie beyond 32767, the most a signed 16-bit number can hold.
        m_app->host.randomNumbers = {0.99999f};

        m_app->forms.show(FormId::Calendar);

        QCOMPARE(m_app->store.recordCount(), 40000);
        QCOMPARE(m_app->child<QLabel>(FormId::Calendar, "Info")->text(), QStringLiteral("John           3 : 16"));
    }

    void eventsDuringTheLoadCanEndIt_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<bool>("editorLoaded");
        QTest::newRow("EXIT ends the program") << "Command2" << 0 << false;
        // A status of -1 means that the program has not been ended: the editor runs on in place of
        // the main window.
        QTest::newRow("Edit hands over to the editor") << "GotoEdit" << -1 << true;
    }
    void eventsDuringTheLoadCanEndIt()
    {
        QFETCH(QString, button);
        QFETCH(int, exitStatus);
        QFETCH(bool, editorLoaded);
        writeFileBytes(m_app->dataPath(), encodeRecords(fiveRecords()));
        // The host delivers this click while show() is still loading the form. The rest of the
        // load must then be dropped, which is why no sound may be played and the form must be
        // unloaded afterwards.
        m_app->host.pendingEvent = [this, button] {
            m_app->child<QPushButton>(FormId::Calendar, qPrintable(button))->click();
        };

        m_app->forms.show(FormId::Calendar);

        QCOMPARE(m_app->exitStatus, exitStatus);
        QVERIFY(!m_app->forms.isLoaded(FormId::Calendar));
        QCOMPARE(m_app->forms.isLoaded(FormId::Editor), editorLoaded);
        QVERIFY(m_app->host.sounds.isEmpty());
    }

    // Outside a dialog a plain QPushButton does not by default answer Return or Enter, only Space,
    // so the form has to see to those keys.
    void keysPressTheFocusedButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void keysPressTheFocusedButton()
    {
        QFETCH(int, key);
        m_app->forms.show(FormId::Calendar);

        QTest::keyClick(m_app->child<QPushButton>(FormId::Calendar, "Command2"), Qt::Key(key));

        QCOMPARE(m_app->exitStatus, 0);
    }

    void dataFileThatCannotBeOpenedEndsWithAMessage()
    {
        // A directory under the data file's name makes opening fail on any account, whatever its
        // permissions.
        QVERIFY(QDir(m_app->host.programFolder()).mkdir(QStringLiteral("Pellan.Dat")));

        m_app->forms.show(FormId::Calendar);

        QCOMPARE(m_app->exitStatus, 1);
        QCOMPARE(m_app->host.messages.size(), 1);
        const FakeHost::Message message = m_app->host.messages.first();
        QCOMPARE(message.title, QStringLiteral("Orvane"));
        QVERIFY2(message.prompt.contains(QStringLiteral("Pellan.Dat")), qPrintable(message.prompt));
        QVERIFY(message.prompt.contains(QDir::toNativeSeparators(m_app->host.programFolder())));
        QVERIFY(message.prompt.contains(QStringLiteral("directory")));
        QVERIFY(m_app->host.sounds.isEmpty());
        // The failed start must leave what it found in place, neither removing the directory nor
        // putting a file there.
        QVERIFY(QFileInfo(m_app->dataPath()).isDir());
    }

    void readOnlyFolderEndsWithAMessage()
    {
        // The folder stays readable and searchable but takes no new files, so the start fails on
        // creating the missing data file.
        QFile::setPermissions(m_app->host.programFolder(), QFile::ReadOwner | QFile::ExeOwner);
        {
            // Limited to this block, so that the permissions bind the process only while the form
            // loads. An account such as root would otherwise pass over them and the start would
            // succeed.
            ObeyFilePermissions obey;
            QVERIFY2(obey.active(), "file permissions cannot be made to bind this process");
            m_app->forms.show(FormId::Calendar);
        }
        // Write permission is given back so that the fixture's folder can be emptied and removed
        // again.
        QFile::setPermissions(m_app->host.programFolder(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(m_app->exitStatus, 1);
        QVERIFY(m_app->host.messages.first().prompt.contains(QStringLiteral("Permission denied")));
        QVERIFY(!QFile::exists(m_app->dataPath()));
    }

private:
    std::unique_ptr<AppFixture> m_app;
};

// Makes the QApplication that the widgets need and runs the slots. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCalendar)
#include "test_calendar.moc"

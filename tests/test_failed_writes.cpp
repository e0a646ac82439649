#include "support/editor_driver.h"
#include "support/write_faults.h"

#include <QCoreApplication>
#include <QDir>

#include <functional>
#include <limits>

// Every action of the program that writes, met by a disk that fills up or a write that
// fails. Each action is run once unhindered to count its writes, then under each lowered
// file-size limit below, and then once for every one of its writes made to fail in turn.
// Whatever fails, the user is told, the list keeps every byte, and the editor stays open.

namespace {

using Step = std::function<void(EditorDriver &)>;

void openEditor(EditorDriver &driver)
{
    driver.open();
}

// Record 4 clicked and its topic changed, so an action that stores pending edits has one
// to store, and the store rewrites bytes in the middle of the list.
void editRecord4(EditorDriver &driver)
{
    driver.open();
    driver.clickRow(4);
    driver.type(Editor::TopicField, QStringLiteral("Edited"));
}

// A new entry typed into the blank slot below the list, so storing it lengthens the file.
void typeNewEntry(EditorDriver &driver)
{
    driver.open();
    driver.type(Editor::BookField, QStringLiteral("Micah"));
    driver.type(Editor::ChapterField, QStringLiteral("6"));
    driver.type(Editor::TopicField, QStringLiteral("Justice"));
}

void clickRow4(EditorDriver &driver)
{
    driver.open();
    driver.clickRow(4);
}

Step click(const char *button)
{
    return [button](EditorDriver &driver) { driver.click(button); };
}

// Room for three records and part of a fourth, or for five and part of a sixth: a write
// across the limit stops part way through a record.
constexpr int kInRecord4 = 3 * 471 + 100;
constexpr int kInRecord6 = 5 * 471 + 100;

int g_failedWrites = 0;
int g_limitedRuns = 0;

} // namespace

Q_DECLARE_METATYPE(Step)

class TestFailedWrites : public QObject {
    Q_OBJECT

private:
    enum class Fault { None, Limit, FailAt };

    std::unique_ptr<AppFixture> m_app;
    QByteArray m_before;

    // Runs a row on a fresh program, the action under one fault; returns the writes it made.
    int run(Fault fault, qint64 value)
    {
        QFETCH(bool, empty);
        QFETCH(bool, pdf);
        QFETCH(Step, prepare);
        QFETCH(Step, action);
        // A window the last run unloaded waits for the event loop to delete it; it must go
        // before the host its timer reads the clock from.
        m_app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_app = std::make_unique<AppFixture>();
        m_app->host.printToPdf = pdf;
        writeFileBytes(m_app->dataPath(), empty ? QByteArray() : encodeRecords(fiveShortRecords()));
        EditorDriver driver{*m_app};
        prepare(driver);
        m_before = driver.data();
        m_app->host.messages.clear();

        if (fault == Fault::Limit) {
            FileSizeLimit limit(value);
            if (!limit.active())
                qFatal("the file-size limit cannot be set");
            action(driver);
            ++g_limitedRuns;
            return 0;
        }
        FailingWrites failing(fault == Fault::FailAt ? static_cast<int>(value) : std::numeric_limits<int>::max());
        action(driver);
        g_failedWrites += failing.failed();
        if (fault == Fault::FailAt && failing.failed() != 1)
            qFatal("write %d was not made", static_cast<int>(value));
        return failing.seen();
    }

    // What every failed run must show: one message that says why, the list as it was, and
    // the editor still open.
    void checkFailure(const QString &what, const QString &reason)
    {
        const QString context = QStringLiteral("%1: %2").arg(what, QTest::currentDataTag());
        QVERIFY2(m_app->host.messages.size() == 1, qPrintable(context));
        const FakeHost::Message shown = m_app->host.messages.first();
        QVERIFY2(shown.title == QStringLiteral("Orvane"), qPrintable(context));
        QVERIFY2(shown.prompt.contains(reason), qPrintable(context + QStringLiteral(": ") + shown.prompt));
        QVERIFY2(EditorDriver{*m_app}.data() == m_before, qPrintable(context));
        QVERIFY2(m_app->forms.isLoaded(FormId::Editor), qPrintable(context));
        QVERIFY2(m_app->exitStatus == -1, qPrintable(context));
        // Nothing half written is left beside the list: no temporary copy, no broken PDF.
        // The editor's empty lock file stays, as it always does.
        const QStringList entries = QDir(m_app->host.programFolder()).entryList(QDir::Files | QDir::Hidden);
        for (const QString &entry : entries)
            QVERIFY2(entry == u"Pellan.Dat" || entry == u"Tmp.Tmp" || entry == EditLock::fileName(),
                     qPrintable(context + QStringLiteral(": ") + entry));
    }

private slots:
    void cleanupTestCase()
    {
        qInfo("write failures injected: %d writes failed, %d actions run under a lowered file-size limit",
              g_failedWrites, g_limitedRuns);
    }

    void everyFailedWriteIsReportedAndLosesNothing_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("pdf");
        QTest::addColumn<Step>("prepare");
        QTest::addColumn<Step>("action");
        // A file-size limit the action's writes cross part way; no room at all is tried too.
        QTest::addColumn<int>("limit");

        QTest::newRow("Next storing an edit") << false << false << Step(editRecord4) << click("Next") << kInRecord4;
        QTest::newRow("Previous storing an edit") << false << false << Step(editRecord4) << click("Previous") << kInRecord4;
        QTest::newRow("Return storing an edit") << false << false << Step(editRecord4) << click("ExitButton") << kInRecord4;
        QTest::newRow("Next storing a new entry") << false << false << Step(typeNewEntry) << click("Next") << kInRecord6;
        QTest::newRow("Add") << false << false << Step(typeNewEntry) << click("AddRecord") << kInRecord6;
        QTest::newRow("Delete") << false << false << Step(clickRow4) << click("DeleteRecord") << kInRecord4;
        QTest::newRow("Sort Book") << false << false << Step(editRecord4) << click("Sort_Book") << kInRecord4;
        QTest::newRow("Sort Topic") << false << false << Step(editRecord4) << click("Sort_topic") << kInRecord4;
        QTest::newRow("first record of an empty file")
            << true << false << Step([](EditorDriver &driver) { driver.app.forms.show(FormId::Calendar); })
            << Step(openEditor) << 100;
        QTest::newRow("print to PDF") << false << true << Step(openEditor) << click("Print") << kInRecord4;
    }
    void everyFailedWriteIsReportedAndLosesNothing()
    {
        QFETCH(bool, pdf);
        QFETCH(int, limit);
        const int writes = run(Fault::None, 0);
        QVERIFY(writes > 0);
        QCOMPARE(m_app->host.messages.size(), pdf ? 1 : 0);
        const bool writesTheList = !pdf;
        QCOMPARE(EditorDriver{*m_app}.data() != m_before, writesTheList);

        for (int bytes : {0, limit}) {
            run(Fault::Limit, bytes);
            checkFailure(QStringLiteral("limit %1").arg(bytes), QStringLiteral("File too large"));
        }
        for (int n = 1; n <= writes; ++n) {
            run(Fault::FailAt, n);
            checkFailure(QStringLiteral("write %1 of %2").arg(n).arg(writes), QStringLiteral("No space left on device"));
        }
    }
};

QTEST_MAIN(TestFailedWrites)
#include "test_failed_writes.moc"

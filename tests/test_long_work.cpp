#include "editor/editor.h"
#include "host/qt_host.h"
#include "support/app_fixture.h"
#include "support/editor_driver.h"
#include "support/record_fixture.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

QProgressDialog *progressDialog()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QProgressDialog *>(window))
            return dialog;
    }
    return nullptr;
}

constexpr std::array<const char *, 5> kLongActions = {"Print", "Sort_Book", "Sort_topic", "AddRecord",
                                                       "DeleteRecord"};

} // namespace

class TestLongWork : public QObject {
    Q_OBJECT

private slots:
    // Each action that can take seconds runs as long work with its own label; what it
    // reports comes through the host, and every long action clicked while it runs does
    // nothing at all: no second job, no change of the sort key, no second rewrite.
    void longActionsReportProgressAndCannotStartTwice_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("byBook");

        QTest::newRow("print") << "Print" << "Printing the list..." << 5 << false;
        QTest::newRow("sort by book") << "Sort_Book" << "Sorting the list..." << 5 << true;
        QTest::newRow("sort by topic") << "Sort_topic" << "Sorting the list..." << 5 << false;
        QTest::newRow("add") << "AddRecord" << "Adding the verse..." << 6 << false;
        QTest::newRow("delete") << "DeleteRecord" << "Deleting the verse..." << 4 << false;
    }
    void longActionsReportProgressAndCannotStartTwice()
    {
        QFETCH(QString, button);
        QFETCH(QString, label);
        QFETCH(int, records);
        QFETCH(bool, byBook);
        AppFixture app;
        EditorDriver editor{app};
        writeFileBytes(app.dataPath(), encodeRecords(fiveShortRecords()));
        editor.open();
        editor.clickRow(2);
        app.host.messages.clear();

        int clickedMeanwhile = 0;
        app.host.duringWork = [&] {
            for (const char *again : kLongActions) {
                editor.click(again);
                ++clickedMeanwhile;
            }
        };
        editor.click(qPrintable(button));

        QCOMPARE(clickedMeanwhile, int(kLongActions.size()));
        QCOMPARE(app.host.longWork.size(), 1);
        QCOMPARE(app.host.longWork.first().label, label);
        QCOMPARE(app.host.refusedWork, 0);
        QCOMPARE(app.host.messages.size(), 0);
        QCOMPARE(app.host.printJobs.size(), button == u"Print" ? 1 : 0);
        QCOMPARE(app.store.sortOrder(), byBook ? SortField::Book : SortField::Topic);
        QCOMPARE(readRecords(app.dataPath()).size(), records);
        QCOMPARE(app.store.recordCount(), records);
        if (button == u"Print") {
            const FakeHost::Work &work = app.host.longWork.first();
            QCOMPARE(work.total, 5);
            QCOMPARE(work.done, (QList<qint64>{1, 2, 3, 4, 5}));
            QVERIFY(app.host.printJobs.first()->finished);
        }
    }

    // Cancel while a rewrite runs leaves the list exactly as it was, with nothing left
    // beside it, says nothing and keeps what was typed in the fields; the same action
    // afterwards does its work as if the cancelled one had never run.
    void cancelledRewriteLeavesListAndFieldsAsTheyWere_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("recordsAfter");
        QTest::newRow("sort by book") << "Sort_Book" << 5;
        QTest::newRow("sort by topic") << "Sort_topic" << 5;
        QTest::newRow("add") << "AddRecord" << 6;
        QTest::newRow("delete") << "DeleteRecord" << 4;
    }
    void cancelledRewriteLeavesListAndFieldsAsTheyWere()
    {
        QFETCH(QString, button);
        QFETCH(int, recordsAfter);
        AppFixture app;
        EditorDriver editor{app};
        writeFileBytes(app.dataPath(), encodeRecords(fiveShortRecords()));
        editor.open();
        editor.clickRow(2);
        editor.type(Editor::TopicField, QStringLiteral("Typed"));
        const QByteArray before = editor.data();
        const int busyBefore = app.host.busyWindows;
        app.host.messages.clear();

        app.host.cancelAt = 0;
        editor.click(qPrintable(button));

        QCOMPARE(app.host.longWork.size(), 1);
        QCOMPARE(editor.data(), before);
        QCOMPARE(QDir(app.host.folder.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral(".Pellan.lock"), QStringLiteral("Pellan.Dat")}));
        QCOMPARE(app.host.messages.size(), 0);
        QCOMPARE(app.store.recordCount(), 5);
        QCOMPARE(app.store.sortOrder(), SortField::Topic);
        QCOMPARE(editor.field(Editor::TopicField)->text(), QStringLiteral("Typed"));
        QCOMPARE(editor.cell(2, 4), QStringLiteral("Creation"));
        QCOMPARE(app.host.busyWindows, busyBefore);

        app.host.cancelAt.reset();
        editor.click(qPrintable(button));
        QCOMPARE(app.host.messages.size(), 0);
        QCOMPARE(app.store.recordCount(), recordsAfter);
        QCOMPARE(readRecords(app.dataPath()).size(), recordsAfter);
    }

    // Cancel while the list prints throws the job away before the next record, or before
    // it is sent when the last record is printed: the printer gets nothing, an earlier
    // PDF file stays as it was, and nothing is said.
    void cancelledPrintSendsNothing_data()
    {
        QTest::addColumn<bool>("toPdf");
        QTest::addColumn<int>("cancelAt");
        QTest::newRow("printer, after 3 of 10 records") << false << 3;
        QTest::newRow("printer, after the last record") << false << 10;
        QTest::newRow("PDF file, after 3 of 10 records") << true << 3;
        QTest::newRow("PDF file, after the last record") << true << 10;
    }
    void cancelledPrintSendsNothing()
    {
        QFETCH(bool, toPdf);
        QFETCH(int, cancelAt);
        AppFixture app;
        EditorDriver editor{app};
        QList<VerseRecord> records;
        for (int n = 1; n <= 10; ++n)
            records.append(makeRecord("Psalms", n, 1, QStringLiteral("Verse %1").arg(n), QStringLiteral("T%1").arg(n)));
        writeFileBytes(app.dataPath(), encodeRecords(records));
        const QString pdf = app.host.path(QStringLiteral("Pellan.pdf"));
        const QByteArray earlierPdf("%PDF-1.4 an earlier list");
        writeFileBytes(pdf, earlierPdf);
        editor.open();
        app.host.messages.clear();
        app.host.printToPdf = toPdf;

        app.host.cancelAt = cancelAt;
        editor.click("Print");

        QCOMPARE(app.host.longWork.size(), 1);
        QCOMPARE(app.host.longWork.first().done.size(), cancelAt);
        QCOMPARE(app.host.messages.size(), 0);
        QCOMPARE(app.host.screenBusy, 0);
        QCOMPARE(readFileBytes(pdf), earlierPdf);
        QCOMPARE(QDir(app.host.folder.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("pdf")),
                 QStringList{QStringLiteral("Pellan.pdf")});
        QCOMPARE(app.host.printJobs.size(), toPdf ? 0 : 1);
        if (!toPdf) {
            QVERIFY(app.host.printJobs.first()->aborted);
            QVERIFY(!app.host.printJobs.first()->finished);
        }
    }

    // The desktop's Cancel: the button, Esc and the dialog's close button each reach the
    // work through its progress, and the dialog stays up, saying the work is stopping and
    // with Cancel disabled, until the work has ended. The windows behind stay deaf.
    void desktopCancelReachesTheWork_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel button") << "button";
        QTest::newRow("Esc") << "escape";
        QTest::newRow("close button") << "close";
    }
    void desktopCancelReachesTheWork()
    {
        QFETCH(QString, how);
        QtHost host;
        QWidget window;
        auto *button = new QPushButton(QStringLiteral("Go"), &window);
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy clicks(button, &QPushButton::clicked);

        std::atomic<bool> asked{false};
        std::atomic<bool> seen{false};
        QString stoppingLabel;
        bool stoppingCancelEnabled = true;
        QTimer clock;
        clock.setInterval(10);
        connect(&clock, &QTimer::timeout, this, [&] {
            QProgressDialog *dialog = progressDialog();
            if (!host.workRunning() || !dialog || !dialog->isVisible() || seen)
                return;
            auto *cancel = dialog->findChild<QPushButton *>();
            if (!asked) {
                asked = true;
                if (how == u"button" && cancel)
                    QTest::mouseClick(cancel, Qt::LeftButton);
                else if (how == u"escape")
                    QTest::keyClick(dialog, Qt::Key_Escape);
                else if (how == u"close")
                    dialog->close();
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
            stoppingLabel = dialog->labelText();
            stoppingCancelEnabled = cancel && cancel->isEnabled();
            seen = true;
        });
        clock.start();

        bool sawCancel = false;
        const bool ran = host.runLongWork(QStringLiteral("Working..."), Host::WorkLength::Seconds,
                                          [&](WorkProgress &progress) {
            progress.setTotal(10);
            // The work runs until it is cancelled and the windows' thread has looked at the
            // stopping dialog; a deadline keeps a broken dialog from holding the test.
            const QDeadlineTimer deadline(20000);
            while (!progress.cancelled() && !deadline.hasExpired())
                QThread::msleep(5);
            sawCancel = progress.cancelled();
            while (!seen && !deadline.hasExpired())
                QThread::msleep(5);
        });

        QVERIFY(ran);
        QVERIFY2(sawCancel, "the work never saw the cancel");
        QVERIFY(seen);
        QCOMPARE(stoppingLabel, QStringLiteral("Stopping..."));
        QVERIFY(!stoppingCancelEnabled);
        QCOMPARE(clicks.count(), 0);
        QVERIFY(!host.workRunning());
        QVERIFY(!progressDialog());
    }

    // The desktop's own long work: the clock keeps ticking while the work runs, the
    // progress dialog shows the label and the progress once half a second has passed,
    // and meanwhile no click reaches a window, no window closes and no second long work
    // starts. Afterwards the dialog is gone and the window takes clicks again.
    void desktopKeepsTheWindowsPaintedAndDeafDuringLongWork()
    {
        QtHost host;
        QWidget window;
        auto *button = new QPushButton(QStringLiteral("Go"), &window);
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy clicks(button, &QPushButton::clicked);

        std::atomic<bool> release{false};
        int ticks = 0;
        bool secondRefused = false;
        bool closeRefused = false;
        QString label;
        int maximum = -1;
        int value = -1;
        QTimer clock;
        clock.setInterval(10);
        connect(&clock, &QTimer::timeout, this, [&] {
            if (!host.workRunning() || release)
                return;
            ++ticks;
            QProgressDialog *dialog = progressDialog();
            if (!dialog || !dialog->isVisible() || dialog->value() < 1)
                return;
            label = dialog->labelText();
            maximum = dialog->maximum();
            value = dialog->value();
            QTest::mouseClick(button, Qt::LeftButton);
            secondRefused
                = !host.runLongWork(QStringLiteral("Again"), Host::WorkLength::Seconds, [](WorkProgress &) {});
            closeRefused = !window.close();
            release = true;
        });
        clock.start();

        const bool ran = host.runLongWork(QStringLiteral("Working..."), Host::WorkLength::Seconds,
                                          [&release](WorkProgress &progress) {
            progress.setTotal(4);
            progress.setDone(1);
            // The work lasts until the windows' thread has seen its progress; a deadline
            // keeps a broken dialog from holding the test for ever.
            const QDeadlineTimer deadline(20000);
            while (!release && !deadline.hasExpired())
                QThread::msleep(5);
            progress.setDone(4);
        });

        QVERIFY(ran);
        QVERIFY2(release, "the progress dialog never showed the work's progress");
        QVERIFY(ticks > 1);
        QCOMPARE(label, QStringLiteral("Working..."));
        QCOMPARE(maximum, 4);
        QCOMPARE(value, 1);
        QCOMPARE(clicks.count(), 0);
        QVERIFY(secondRefused);
        QVERIFY(closeRefused);
        QVERIFY(window.isVisible());
        QVERIFY(!host.workRunning());
        QVERIFY(!progressDialog());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
    }

    // Work of a few milliseconds runs at once on the windows' thread, and long work asked
    // for while it runs is refused as it is during any other.
    void quickWorkRunsAtOnceAndCannotStartTwice()
    {
        QtHost host;
        bool onWindowsThread = false;
        bool runningMeanwhile = false;
        bool secondRefused = false;
        const bool ran = host.runLongWork(QStringLiteral("Quick"), Host::WorkLength::Milliseconds, [&](WorkProgress &) {
            onWindowsThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            runningMeanwhile = host.workRunning();
            secondRefused = !host.runLongWork(QStringLiteral("Again"), Host::WorkLength::Milliseconds,
                                              [](WorkProgress &) {});
        });

        QVERIFY(ran);
        QVERIFY(onWindowsThread);
        QVERIFY(runningMeanwhile);
        QVERIFY(secondRefused);
        QVERIFY(!host.workRunning());
        QVERIFY(!progressDialog());
    }
};

QTEST_MAIN(TestLongWork)
#include "test_long_work.moc"

#include "editor/editor.h"
#include "host/qt_host.h"
#include "support/app_fixture.h"
#include "support/editor_driver.h"
#include "support/record_fixture.h"

#include <QApplication>
#include <QDeadlineTimer>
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
            secondRefused = !host.runLongWork(QStringLiteral("Again"), [](WorkProgress &) {});
            closeRefused = !window.close();
            release = true;
        });
        clock.start();

        const bool ran = host.runLongWork(QStringLiteral("Working..."), [&release](WorkProgress &progress) {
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
};

QTEST_MAIN(TestLongWork)
#include "test_long_work.moc"

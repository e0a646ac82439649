#include "app/module_printers.h"
#include "host/host.h"
#include "host/qt_host.h"
#include "print/print_list.h"
#include "print/printer.h"
#include "store/store.h"
#include "support/record_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// A print service of the test's own: the system's print daemon on a socket in a
// temporary folder, with one queue, "Desk", that takes each document as it comes and
// throws it away. It is the default printer of this process, which reaches it through
// CUPS_SERVER, so no printer of the machine is ever used.
class PrivateCups {
public:
    ~PrivateCups()
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(10000))
                m_daemon.kill();
            m_daemon.waitForFinished(10000);
        }
    }

    // Starts the daemon and makes the queue; what went wrong otherwise.
    QString start()
    {
        const QString daemon = QStringLiteral("/usr/sbin/cupsd");
        if (!QFile::exists(daemon) || lpadmin().isEmpty() || lpstat().isEmpty())
            return QStringLiteral("the print daemon and its tools (cups-daemon, cups-client) are not installed");
        if (::geteuid() != 0)
            return QStringLiteral("the print daemon starts only as root");
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        // The daemon hands jobs to its own user, which must reach the folders inside.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        for (const char *folder : {"spool", "tmp", "cache", "state", "log", "root"})
            QDir(m_dir.path()).mkdir(QLatin1String(folder));
        const QString at = m_dir.path();
        writeFileBytes(m_dir.filePath(QStringLiteral("cupsd.conf")),
                       QStringLiteral("Listen %1/cups.sock\nLogLevel warn\nBrowsing No\nWebInterface No\n"
                                      "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n"
                                      "</Location>\n<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                      "  </Limit>\n</Policy>\n")
                           .arg(at)
                           .toUtf8());
        writeFileBytes(m_dir.filePath(QStringLiteral("cups-files.conf")),
                       QStringLiteral("ServerRoot %1/root\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\n"
                                      "StateDir %1/state\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                                      "PageLog %1/log/page_log\nUser lp\nGroup lp\nSystemGroup root\n")
                           .arg(at)
                           .toUtf8());
        QFile::copy(m_dir.filePath(QStringLiteral("cupsd.conf")), m_dir.filePath(QStringLiteral("root/cupsd.conf")));
        qputenv("CUPS_SERVER", m_dir.filePath(QStringLiteral("cups.sock")).toLocal8Bit());

        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The daemon goes with the test, even when the test dies first.
        m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_daemon.start(daemon, {QStringLiteral("-f"), QStringLiteral("-c"), m_dir.filePath(QStringLiteral("cupsd.conf")),
                                QStringLiteral("-s"), m_dir.filePath(QStringLiteral("cups-files.conf"))});
        if (!m_daemon.waitForStarted(10000))
            return QStringLiteral("the print daemon did not start");
        if (!QTest::qWaitFor([this] { return run(lpstat(), {QStringLiteral("-r")}).contains("is running"); }, 20000))
            return QStringLiteral("the print daemon does not answer");
        // A raw queue: the document is not converted, only taken and dropped.
        run(lpadmin(), {QStringLiteral("-p"), QStringLiteral("Desk"), QStringLiteral("-E"), QStringLiteral("-v"),
                        QStringLiteral("file:///dev/null"), QStringLiteral("-m"), QStringLiteral("raw")});
        run(lpadmin(), {QStringLiteral("-d"), QStringLiteral("Desk")});
        if (!run(lpstat(), {QStringLiteral("-d")}).contains("Desk"))
            return QStringLiteral("the queue could not be made");
        return QString();
    }

    // Lets the queue refuse new jobs, or take them again.
    void acceptJobs(bool accept) const
    {
        run(QStandardPaths::findExecutable(accept ? QStringLiteral("cupsaccept") : QStringLiteral("cupsreject"),
                                           {QStringLiteral("/usr/sbin")}),
            {QStringLiteral("Desk")});
    }

    // Every job the queue was ever given, finished or not.
    int jobs() const
    {
        const QByteArray listed = run(lpstat(), {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"),
                                                 QStringLiteral("Desk")});
        return static_cast<int>(listed.count("Desk-"));
    }

    // The documents of the jobs the queue was given, which the daemon keeps in its spool.
    QList<QByteArray> documents() const
    {
        QList<QByteArray> kept;
        QDir spool(m_dir.filePath(QStringLiteral("spool")));
        for (const QString &name : spool.entryList({QStringLiteral("d*")}, QDir::Files, QDir::Name))
            kept.append(readFileBytes(spool.filePath(name)));
        return kept;
    }

private:
    static QString lpadmin() { return QStandardPaths::findExecutable(QStringLiteral("lpadmin"), {"/usr/sbin"}); }
    static QString lpstat() { return QStandardPaths::findExecutable(QStringLiteral("lpstat")); }

    static QByteArray run(const QString &tool, const QStringList &arguments)
    {
        QProcess process;
        process.start(tool, arguments);
        process.waitForFinished(30000);
        return process.readAllStandardOutput();
    }

    QTemporaryDir m_dir;
    QProcess m_daemon;
};

// Progress as the dialog would take it, with the user's Cancel after a number of records
// and a step of the test's own at each record.
class ScriptedProgress final : public WorkProgress {
public:
    void setTotal(qint64) override {}
    void setDone(qint64 done) override
    {
        m_done = done;
        if (atRecord)
            atRecord(done);
    }
    bool cancelled() const override { return cancelAfter > 0 && m_done >= cancelAfter; }

    qint64 cancelAfter = 0;
    std::function<void(qint64)> atRecord;

private:
    qint64 m_done = 0;
};

} // namespace

// The list printed on a real printer queue of the system's print service.
class TestPrintCups : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PrivateCups> m_cups;
    QTemporaryDir m_folder;
    std::unique_ptr<Store> m_store;

    void useRecords(int count)
    {
        QList<VerseRecord> records;
        for (int n = 1; n <= count; ++n)
            records.append(makeRecord(QStringLiteral("Psalms"), n, 1, QStringLiteral("Sing unto the LORD %1.").arg(n),
                                      QStringLiteral("Praise")));
        m_store = std::make_unique<Store>(Store::listPathIn(m_folder.path()));
        writeFileBytes(m_store->listPath(), encodeRecords(records));
        QVERIFY(!m_store->open());
        QCOMPARE(m_store->recordCount(), count);
    }

private slots:
    void initTestCase()
    {
        m_cups = std::make_unique<PrivateCups>();
        if (const QString why = m_cups->start(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }

    // A job the user cancels, or one a record of the list cannot be read for, is thrown
    // away: the queue never gets a document, not even the pages laid out before.
    void abandonedPrintSendsNoJob_data()
    {
        QTest::addColumn<int>("cancelAfter");
        QTest::addColumn<int>("unreadableAfter");
        QTest::newRow("cancelled after 3 of 10 records") << 3 << 0;
        QTest::newRow("cancelled after the last record") << 10 << 0;
        QTest::newRow("a record cannot be read after 3") << 0 << 3;
    }
    void abandonedPrintSendsNoJob()
    {
        QFETCH(int, cancelAfter);
        QFETCH(int, unreadableAfter);
        useRecords(10);
        const int before = m_cups->jobs();
        QtHost host;
        ModulePrinters printers(host, QStringLiteral(PRINT_MODULE));
        std::unique_ptr<Printer> printer = printers.openPrinter(m_store->pdfPath());
        QVERIFY(printer);
        QVERIFY2(printer->outputFile().isEmpty(), "the list did not go to the printer");

        ScriptedProgress progress;
        progress.cancelAfter = cancelAfter;
        progress.atRecord = [&](qint64 done) {
            if (done == unreadableAfter)
                m_store->close();
        };
        const MaybeError error = printVerseListOn(*printer, *m_store, &progress);
        printer.reset();

        QVERIFY(error);
        QCOMPARE(error->wasCancelled(), cancelAfter > 0);
        QCOMPARE(m_cups->jobs(), before);
    }

    // The same list printed to the end reaches the queue as one job.
    void finishedPrintSendsOneJob()
    {
        useRecords(10);
        const int before = m_cups->jobs();
        QtHost host;
        ModulePrinters printers(host, QStringLiteral(PRINT_MODULE));
        std::unique_ptr<Printer> printer = printers.openPrinter(m_store->pdfPath());
        QVERIFY(printer);
        QVERIFY(printer->outputFile().isEmpty());

        ScriptedProgress progress;
        const MaybeError error = printVerseListOn(*printer, *m_store, &progress);
        printer.reset();

        QVERIFY2(!error, error ? qPrintable(error->message()) : "");
        QCOMPARE(m_cups->jobs(), before + 1);
        // The queue keeps what it was given: the whole list, seven records on the first
        // page and three on the second.
        const QList<QByteArray> documents = m_cups->documents();
        QCOMPARE(documents.size(), before + 1);
        const QByteArray document = documents.last();
        QVERIFY2(document.startsWith("%PDF-") && document.trimmed().endsWith("%%EOF"), document.left(16).constData());
        QCOMPARE(document.count("/Type /Page\n") + document.count("/Type /Page\r"), 2);
    }

    // A queue that refuses the job is reported with the printer's name and the service's
    // reason, and the list is not said to be printed.
    void refusedJobIsReported()
    {
        useRecords(3);
        const int before = m_cups->jobs();
        m_cups->acceptJobs(false);
        QtHost host;
        ModulePrinters printers(host, QStringLiteral(PRINT_MODULE));
        std::unique_ptr<Printer> printer = printers.openPrinter(m_store->pdfPath());
        QVERIFY(printer);

        const MaybeError error = printVerseListOn(*printer, *m_store);
        printer.reset();
        m_cups->acceptJobs(true);

        QVERIFY(error);
        QVERIFY(!error->wasCancelled());
        QVERIFY2(error->reason.startsWith(QStringLiteral("the printer \u201CDesk\u201D did not take the document (")),
                 qPrintable(error->reason));
        QCOMPARE(m_cups->jobs(), before);
    }
};

QTEST_MAIN(TestPrintCups)
#include "test_print_cups.moc"

/*
 * Prints a list of generated records through the real PDF writer into a fake host's folder, then
 * checks the result from outside: page count, size and text as Poppler reads them back, and the
 * messages the host collected. Other tests make the PDF impossible to write, open a printer on a
 * machine that has no default one, and measure text widths directly on a PDF page surface. init()
 * builds a new host and store before each run of a test, so useRecords() has to fill the list
 * before anything is printed.
 */
#include "app/module_printers.h"
#include "print/print_list.h"
#include "print/printer.h"
#include "print/qt_page_surface.h"
#include "store/store.h"
#include "support/fake_host.h"
#include "support/permissions.h"
#include "support/record_fixture.h"

#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <memory>

// The list through the real PDF writer, read back with the Poppler tools.
class TestPrintPdf : public QObject {
    Q_OBJECT

private:
    // Replaced in init() before the store, because the store's list path is taken from this host's
    // program folder.
    std::unique_ptr<FakeHost> m_host;
    std::unique_ptr<Store> m_store;

    QString pdfPath() const { return m_host->path(QStringLiteral("Pellan.pdf")); }

    // Record n gets chapter 100 + n, verse n and a topic with n padded to two digits, so record 8
    // is Psalms 108:8 with "Praise08". The padding keeps a search for one topic from matching
    // another: an unpadded "Praise1" would also be found inside "Praise10".
    void useRecords(int count)
    {
        QList<VerseRecord> records;
        for (int n = 1; n <= count; ++n)
            records.append(makeRecord(QStringLiteral("Psalms"), 100 + n, n,
                                      QStringLiteral("Make a joyful noise unto the LORD, all ye lands, verse %1.").arg(n),
                                      QStringLiteral("Praise%1").arg(n, 2, 10, QLatin1Char('0'))));
        writeFileBytes(m_host->path(QStringLiteral("Pellan.Dat")), encodeRecords(records));
        QCOMPARE(m_store->open(), std::nullopt);
        QCOMPARE(m_store->recordCount(), count);
    }

    // Empty when the program is not on the PATH, which the page test uses to decide whether to
    // skip.
    static QString tool(const char *name)
    {
        return QStandardPaths::findExecutable(QString::fromLatin1(name));
    }

    // Runs a Poppler tool and gives its output.
    static QString run(const char *name, const QStringList &arguments)
    {
        // A timeout or a non-zero exit code gives an empty string, so a tool that fails shows up
        // as a failed text check in the caller.
        QProcess process;
        process.start(tool(name), arguments);
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            return QString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // The same number as first and last page limits the text to that one page. "-layout" keeps the
    // columns side by side on a line, which the header and reference patterns rely on, and the
    // final "-" sends the text to standard output.
    QString pageText(int page) const
    {
        const QString number = QString::number(page);
        return run("pdftotext", {QStringLiteral("-layout"), QStringLiteral("-f"), number, QStringLiteral("-l"), number,
                                 pdfPath(), QStringLiteral("-")});
    }

private slots:
    void init()
    {
        m_host = std::make_unique<FakeHost>();
        m_host->printToPdf = true;
        m_store = std::make_unique<Store>(Store::listPathIn(m_host->programFolder()));
    }

    void fifteenRecordsMakeThreePages()
    {
        if (tool("pdftotext").isEmpty() || tool("pdfinfo").isEmpty())
            QSKIP("pdftotext and pdfinfo (poppler-utils) are needed to read the printed list back");
        useRecords(15);
        // Taken before printing and compared afterwards, to show that printing leaves the list
        // file as it was.
        const QByteArray data = readFileBytes(m_host->path(QStringLiteral("Pellan.Dat")));

        printVerseList(*m_host, *m_host, *m_store);

        QCOMPARE(m_host->messages.size(), 1);
        QCOMPARE(m_host->messages.constFirst().title, QStringLiteral("Orvane"));
        QVERIFY2(m_host->messages.constFirst().prompt.contains(QDir(m_host->folder.path()).absoluteFilePath(
                     QStringLiteral("Pellan.pdf"))),
                 qPrintable(m_host->messages.constFirst().prompt));
        QCOMPARE(m_host->screenBusy, 0);
        QCOMPARE(readFileBytes(m_host->path(QStringLiteral("Pellan.Dat"))), data);

        const QString info = run("pdfinfo", {pdfPath()});
        // The multiline option lets ^ and $ match at the ends of the "Pages:" line rather than
        // only at the ends of the whole output.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("^Pages:\\s+3$"),
                                                  QRegularExpression::MultilineOption)),
                 qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("612 x 792 pts (letter)")), qPrintable(info));

        const QRegularExpression header(QStringLiteral("Book\\s+Chp:Vrs\\s+Topic\\n"));
        // First and last record of each page, both inclusive: seven to a full page, so 15 records
        // split as 7 + 7 + 1.
        const QList<QPair<int, int>> pages{{1, 7}, {8, 14}, {15, 15}};
        for (int page = 1; page <= 3; ++page) {
            const QString text = pageText(page);
            QCOMPARE(text.contains(QStringLiteral("Favorite Morningquill")), page == 1);
            QVERIFY2(text.contains(header), qPrintable(text));
            // Every topic is looked for on every page, so a record that is missing, repeated or on
            // the wrong page fails.
            for (int n = 1; n <= 15; ++n) {
                const QString topic = QStringLiteral("Topic: Praise%1").arg(n, 2, 10, QLatin1Char('0'));
                const bool here = n >= pages.at(page - 1).first && n <= pages.at(page - 1).second;
                QVERIFY2(text.contains(topic) == here, qPrintable(topic + QStringLiteral(" on page ") +
                                                                  QString::number(page) + u'\n' + text));
            }
            // The first record of a page must follow on with its full reference; on page 2 that is
            // record 8, matched as "Psalms 108 : 8 Topic".
            const int firstHere = pages.at(page - 1).first;
            const QRegularExpression reference(
                QStringLiteral("Psalms\\s+%1 : %2\\s+Topic").arg(100 + firstHere).arg(firstHere));
            QVERIFY2(text.contains(reference), qPrintable(text));
        }
    }

    // Each row pairs a way to spoil the target with the system's error text that the message has
    // to carry.
    void unwritablePdfIsReported_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("Pellan.pdf is a folder") << "folder" << "Is a directory";
        QTest::newRow("read-only program folder") << "read-only" << "Permission denied";
        QTest::newRow("program folder gone") << "gone" << "No such file or directory";
    }
    void unwritablePdfIsReported()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        const bool readOnlyFolder = fault == u"read-only";
        // The list is written and opened before the fault is set up, since two of the faults leave
        // no folder that can be written to.
        useRecords(2);
        if (readOnlyFolder)
            QVERIFY(QFile::setPermissions(m_host->folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        else if (fault == u"folder")
            QVERIFY(QDir(m_host->folder.path()).mkdir(QStringLiteral("Pellan.pdf")));
        else
            QVERIFY(QDir(m_host->folder.path()).removeRecursively());

        {
            // The block ends this object's life before the folder's permissions are changed back
            // below.
            ObeyFilePermissions obey;
            QVERIFY2(obey.active(), "file permissions cannot be made to bind this process");
            printVerseList(*m_host, *m_host, *m_store);
        }
        // Without write permission on the folder, its entries could not be deleted when the test
        // cleans up.
        if (readOnlyFolder)
            QFile::setPermissions(m_host->folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                             QFileDevice::ExeOwner);

        QCOMPARE(m_host->messages.size(), 1);
        const QString prompt = m_host->messages.constFirst().prompt;
        QVERIFY2(prompt.contains(QStringLiteral("\u201CPellan.pdf\u201D")) && prompt.contains(reason)
                     && prompt.contains(QStringLiteral("not printed")),
                 qPrintable(prompt));
        QCOMPARE(m_host->screenBusy, 0);
    }

    void withoutAPrinterTheListGoesIntoThePdfFile()
    {
        // With a default printer present the list would not have to fall back to the file, so the
        // check would say nothing.
        if (!QPrinterInfo::defaultPrinter().isNull())
            QSKIP("this machine has a default printer");
        ModulePrinters printers(*m_host, QStringLiteral(PRINT_MODULE));
        const std::unique_ptr<Printer> printer = printers.openPrinter(pdfPath());
        QVERIFY(printer);
        QCOMPARE(printer->outputFile(), pdfPath());
    }

    void metricsMatchArialTwelve()
    {
        // Liberation Sans shares Arial's widths, so lines break where the list's original
        // printer broke them: eight Z take 8 x 1251/2048 em, a column 904/2048 em.
        Printer printer(QtPageSurface::toPdf(pdfPath()));
        printer.setPaperSize(1);
        printer.setFontName(QStringLiteral("Arial"));
        printer.setFontSize(12);
        // Widths are in twentieths of a point: a letter page is 612 points wide, and 612 x 20 =
        // 12240.
        QCOMPARE(printer.paperWidth(), 12240.0);
        // At 12 points one em is 12 x 20 = 240 units, so the eight letters should take about
        // 1172.8, give or take 2.
        QVERIFY2(qAbs(printer.textWidth(QStringLiteral("ZZZZZZZZ")) - 8 * 1251.0 / 2048 * 240) < 2,
                 qPrintable(QString::number(printer.textWidth(QStringLiteral("ZZZZZZZZ")))));
        printer.print({Tab{2}, "x"}, Printer::KeepLine);
        // Taking the width of "x" off the position after it leaves where the tab put it: one
        // column in, about 105.9 units.
        QVERIFY2(qAbs(printer.x() - printer.textWidth(QStringLiteral("x")) - 904.0 / 2048 * 240) < 2,
                 qPrintable(QString::number(printer.x())));
        // The NUL bytes of an empty record are no characters and take no room.
        QCOMPARE(printer.textWidth(QString(400, QChar(0))), 0.0);
        printer.abandon();
    }
};

QTEST_MAIN(TestPrintPdf)
#include "test_print_pdf.moc"

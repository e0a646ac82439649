#include "print/print_list.h"
#include "store/store.h"
#include "support/fake_host.h"
#include "support/record_fixture.h"

#include <QTest>

#include <memory>

// The printed list on the recording surface, whose fixed metrics make every character
// one column: a page reads as rows of text, and the expected pages are written out here
// as they should come out of the printer.
class TestPrint : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeHost> m_host;
    std::unique_ptr<Store> m_store;

    // The first page's title block and column header, the same on every list.
    static QStringList titleRows()
    {
        return {QString(),
                QString(32, u' ') + QStringLiteral("Favorite Morningquill"),
                QString(32, u' ') + QStringLiteral("---------------------"),
                QString(),
                headerRow()};
    }
    static QString headerRow()
    {
        return QStringLiteral("            Book          Chp:Vrs      Topic");
    }

    void useRecords(const QList<VerseRecord> &records)
    {
        writeFileBytes(m_host->path(QStringLiteral("Pellan.Dat")), encodeRecords(records));
        QCOMPARE(m_store->open(), std::nullopt);
        QCOMPARE(m_store->recordCount(), static_cast<qint32>(records.size()));
    }

    // Records numbered in their topics, each with a one-word text whose trailing blanks
    // wrap it into eight lines of print: a reference line, a blank and eight text lines
    // make ten rows a record.
    static QList<VerseRecord> numberedRecords(int count)
    {
        QList<VerseRecord> records;
        for (int n = 1; n <= count; ++n)
            records.append(makeRecord(QStringLiteral("Psalms"), n, 1, QStringLiteral("Verse%1").arg(n),
                                      QStringLiteral("T%1").arg(n)));
        return records;
    }

    // Prints the list: its one print job, or null when printing made none or several.
    const PrintRecording *printed()
    {
        printVerseList(*m_host, *m_host, *m_store);
        return m_host->printJobs.size() == 1 ? m_host->printJobs.constFirst().get() : nullptr;
    }

    // The number of characters printed on a row, blanks included.
    static int printedOnRow(const PrintRecording &job, int page, int row)
    {
        int count = 0;
        for (const PrintRecording::Text &t : job.texts) {
            if (t.page == page && qRound(t.y / RecordingSurface::LineHeight) == row)
                count += static_cast<int>(t.text.size());
        }
        return count;
    }

    // The page and row a record's reference line printed on.
    static QPair<int, int> referenceOf(const PrintRecording &job, int n)
    {
        const QString topic = QStringLiteral("T%1").arg(n).leftJustified(50, u' ');
        for (const PrintRecording::Text &t : job.texts) {
            if (t.text == topic)
                return {t.page, qRound(t.y / RecordingSurface::LineHeight)};
        }
        return {0, -1};
    }

private slots:
    void init()
    {
        m_host = std::make_unique<FakeHost>();
        m_store = std::make_unique<Store>(Store::listPathIn(m_host->programFolder()));
    }

    void emptyListPrintsTitleHeaderAndRuleOnOnePage()
    {
        useRecords({});
        const PrintRecording *job = printed();
        QVERIFY(job);
        QCOMPARE(job->paperSize, 1);
        QCOMPARE(job->fontName, QStringLiteral("Arial"));
        QCOMPARE(job->fontSize, 12.0);
        // The last newPage() is not followed by anything, so it adds no page.
        QCOMPARE(job->pages, 1);
        QVERIFY(job->finished);
        QCOMPARE(job->rows(1), titleRows());
        QCOMPARE(job->ruleRows(1), QList<int>{5});
        const PrintRecording::Line &rule = job->lines.constFirst();
        QCOMPARE(rule.x1, 0.0);
        QCOMPARE(rule.x2, RecordingSurface::PaperWidth);
        QCOMPARE(rule.y2, rule.y1);
        QCOMPARE(rule.width, 5);
        QCOMPARE(rule.colour, QColor(Qt::black));
        QVERIFY(m_host->messages.isEmpty());
        QCOMPARE(m_host->screenBusyCalls, 1);
        QCOMPARE(m_host->screenBusy, 0);
    }

    void eighthRecordStartsAPageWithTheHeader_data()
    {
        QTest::addColumn<int>("rowsPerPage");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("headerPage");
        QTest::addColumn<QList<int>>("recordPages");
        QTest::newRow("seven records fit the first page") << 80 << 2 << 2 << QList<int>{1, 1, 1, 1, 1, 1, 1, 2};
        // The fourth record's text crosses the first page's bottom and runs on to a page
        // that has no header; the eighth record still gets a fresh page with one.
        QTest::newRow("first page fills up early") << 40 << 3 << 3 << QList<int>{1, 1, 1, 1, 2, 2, 2, 3};
    }
    void eighthRecordStartsAPageWithTheHeader()
    {
        QFETCH(int, rowsPerPage);
        QFETCH(int, pages);
        QFETCH(int, headerPage);
        QFETCH(QList<int>, recordPages);
        m_host->printRowsPerPage = rowsPerPage;
        useRecords(numberedRecords(8));
        const PrintRecording *job = printed();
        QVERIFY(job);

        QCOMPARE(job->pages, pages);
        for (int n = 1; n <= 8; ++n)
            QCOMPARE(referenceOf(*job, n).first, recordPages.at(n - 1));

        const QStringList rows = job->rows(headerPage);
        QCOMPARE(rows.mid(0, 5), (QStringList{QString(), QString(), QString(), QString(), headerRow()}));
        QCOMPARE(rows.at(6), QStringLiteral("           Psalms          8 : 1       Topic: T8"));
        QCOMPARE(job->ruleRows(headerPage).constFirst(), 5);
        for (int page = 2; page < headerPage; ++page)
            QVERIFY(!job->rows(page).contains(headerRow()));

        if (rowsPerPage == 40) {
            // The run-on page begins with the rest of the fourth text, its rule and the fifth record.
            QCOMPARE(referenceOf(*job, 5), qMakePair(2, 6));
            QCOMPARE(job->ruleRows(2).constFirst(), 5);
            QCOMPARE(printedOnRow(*job, 2, 0), 54);
        }
    }

    void pagesHoldSevenRecordsUpToTheNinetyEighth_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("header");
        QTest::newRow("records 1-7 on page 1") << 1 << 7 << 1 << true;
        for (int page = 2; page <= 14; ++page) {
            const int first = 7 * (page - 1) + 1;
            QTest::addRow("records %d-%d on page %d", first, first + 6, page) << first << first + 6 << page << true;
        }
        // From the 99th on no header page is started: the records run on across page ends.
        QTest::newRow("records 99-106 on page 15") << 99 << 106 << 15 << true;
        QTest::newRow("records 107-114 run on to page 16") << 107 << 114 << 16 << false;
        QTest::newRow("records 115-120 run on to page 17") << 115 << 120 << 17 << false;
    }
    void pagesHoldSevenRecordsUpToTheNinetyEighth()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, page);
        QFETCH(bool, header);
        m_host->printRowsPerPage = 80;
        useRecords(numberedRecords(120));
        const PrintRecording *job = printed();
        QVERIFY(job);

        QCOMPARE(job->pages, 17);
        for (int n = first; n <= last; ++n)
            QCOMPARE(referenceOf(*job, n).first, page);
        QCOMPARE(job->rows(page).contains(headerRow()), header);
        if (header)
            QCOMPARE(referenceOf(*job, first).second, 6);
    }

    void fullTextWrapsAtTheMarginAndItsRuleTopsTheLastLine()
    {
        // The field keeps the first 400 characters, which end inside a word: no blanks follow.
        const QString verse = QStringLiteral(
            "Now faith is the substance of things hoped for, the evidence of things not seen. For by it the "
            "elders obtained a good report. Through faith we understand that the worlds were framed by the "
            "word of God, so that things which are seen were not made of things which do appear. By faith "
            "Abel offered unto God a more excellent sacrifice than Cain, by which he obtained witness that he "
            "was righteous, God testifying of his gifts");
        useRecords({makeRecord(QStringLiteral("Hebrews"), 11, 1, verse, QStringLiteral("Faith"))});
        const PrintRecording *job = printed();
        QVERIFY(job);

        // A word goes to the next line when it would end past column 53.2, the page's
        // width less eight Z; the blank before it is not counted.
        const QStringList text{
            QStringLiteral(" Now faith is the substance of things hoped for, the"),
            QStringLiteral(" evidence of things not seen. For by it the elders"),
            QStringLiteral(" obtained a good report. Through faith we understand"),
            QStringLiteral(" that the worlds were framed by the word of God, so"),
            QStringLiteral(" that things which are seen were not made of things"),
            QStringLiteral(" which do appear. By faith Abel offered unto God a"),
            QStringLiteral(" more excellent sacrifice than Cain, by which he"),
            QStringLiteral(" obtained witness that he was righteous, God te"),
        };
        const QStringList expected = titleRows() + QStringList{
            QString(),
            QStringLiteral("           Hebrews         11 : 1      Topic: Faith"),
            QString(),
        } + text;
        QCOMPARE(job->rows(1), expected);
        QCOMPARE(job->ruleRows(1), (QList<int>{5, 15}));
        QCOMPARE(job->texts.constLast().text, QStringLiteral("te"));
        QCOMPARE(job->lines.constLast().y1, job->texts.constLast().y);
    }

    void referenceLineSpacing_data()
    {
        QTest::addColumn<QString>("book");
        QTest::addColumn<int>("chapter");
        QTest::addColumn<int>("verse");
        QTest::addColumn<QStringList>("rows");
        // The book keeps its 15 characters, each number a blank before and after it.
        QTest::newRow("chapter 3 verse 16") << "John" << 3 << 16
            << QStringList{QStringLiteral("           John            3 : 16      Topic: Love")};
        QTest::newRow("negative numbers take a minus sign") << "John" << -3 << -16
            << QStringList{QStringLiteral("           John           -3 :-16      Topic: Love")};
        QTest::newRow("zero") << "John" << 0 << 0
            << QStringList{QStringLiteral("           John            0 : 0       Topic: Love")};
        // Past column 40 the topic moves to column 40 of the next line.
        QTest::newRow("reference past the topic's column") << "Deuteronomy" << 12345 << 12345
            << QStringList{QStringLiteral("           Deuteronomy     12345 : 12345"),
                           QStringLiteral("                                       Topic: Love")};
    }
    void referenceLineSpacing()
    {
        QFETCH(QString, book);
        QFETCH(int, chapter);
        QFETCH(int, verse);
        QFETCH(QStringList, rows);
        useRecords({makeRecord(book, chapter, verse, QStringLiteral("God is love."), QStringLiteral("Love"))});
        const PrintRecording *job = printed();
        QVERIFY(job);
        QCOMPARE(job->rows(1).mid(6, rows.size()), rows);
        QCOMPARE(job->rows(1).at(6 + rows.size()), QString());
    }

    void trailingBlanksWrapIntoFurtherLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("firstRow");
        QTest::addColumn<QList<int>>("printedPerRow");
        // Every word prints with a blank before it; each blank after the text is an empty
        // word, and a line takes 54 of those before the margin ends it.
        QTest::newRow("short text") << "Jesus wept." << " Jesus wept."
                                    << QList<int>{54, 54, 54, 54, 54, 54, 54, 22};
        QTest::newRow("two blanks make an empty word") << "Jesus  wept." << " Jesus  wept."
                                                       << QList<int>{54, 54, 54, 54, 54, 54, 54, 22};
        QTest::newRow("all blanks") << "" << "" << QList<int>{54, 54, 54, 54, 54, 54, 54, 22};
        // A word wider than the line ends the line first, even at the line's start.
        QTest::newRow("word wider than a line") << QString(399, u'a') + u' ' << "" << QList<int>{0, 400};
    }
    void trailingBlanksWrapIntoFurtherLines()
    {
        QFETCH(QString, text);
        QFETCH(QString, firstRow);
        QFETCH(QList<int>, printedPerRow);
        useRecords({makeRecord(QStringLiteral("John"), 11, 35, text, QStringLiteral("Grief"))});
        const PrintRecording *job = printed();
        QVERIFY(job);

        constexpr int textRow = 8;
        const QStringList rows = job->rows(1);
        QCOMPARE(rows.size(), textRow + printedPerRow.size());
        QCOMPARE(rows.at(textRow), firstRow);
        for (int i = 0; i < printedPerRow.size(); ++i)
            QCOMPARE(printedOnRow(*job, 1, textRow + i), printedPerRow.at(i));
        QCOMPARE(job->ruleRows(1), (QList<int>{5, textRow + static_cast<int>(printedPerRow.size()) - 1}));
    }

    // A line break inside a text, in any of its forms, prints as the blank between two
    // words and wraps like one; the reference line lays a break in the topic out the same.
    void lineBreakPrintsAsABlank_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("topic");
        QTest::newRow("line feed") << "The LORD is my shepherd;\nI shall not want." << "Comfort";
        QTest::newRow("carriage return and line feed") << "The LORD is my shepherd;\r\nI shall not want." << "Comfort";
        QTest::newRow("carriage return") << "The LORD is my shepherd;\rI shall not want." << "Comfort";
        QTest::newRow("in the topic") << "The LORD is my shepherd; I shall not want." << "Com\nfort";
    }
    void lineBreakPrintsAsABlank()
    {
        QFETCH(QString, text);
        QFETCH(QString, topic);
        useRecords({makeRecord(QStringLiteral("Psalms"), 23, 1, text, topic)});
        const PrintRecording *job = printed();
        QVERIFY(job);

        const QStringList rows = job->rows(1);
        QVERIFY(rows.size() > 8);
        QCOMPARE(rows.at(8), QStringLiteral(" The LORD is my shepherd; I shall not want."));
        QVERIFY2(rows.at(6).endsWith(topic.contains(u'\n') ? QStringLiteral("Topic: Com fort")
                                                            : QStringLiteral("Topic: Comfort")),
                 qPrintable(rows.at(6)));
        for (const PrintRecording::Text &printedText : job->texts)
            QVERIFY2(!printedText.text.contains(u'\n') && !printedText.text.contains(u'\r'),
                     qPrintable(printedText.text));
    }

    void nextWordSplitsAtTheFirstDelimiter_data()
    {
        QTest::addColumn<QString>("rest");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("restAfter");
        QTest::newRow("word and more") << "God is love" << " " << "God" << "is love";
        QTest::newRow("no delimiter takes all") << "love" << " " << "love" << "";
        QTest::newRow("leading delimiter gives an empty word") << " love" << " " << "" << "love";
        QTest::newRow("two delimiters in a row") << "  " << " " << "" << " ";
        QTest::newRow("a lone delimiter") << " " << " " << "" << "";
        QTest::newRow("empty rest") << "" << " " << "" << "";
        QTest::newRow("delimiter at the end") << "love " << " " << "love" << "";
        QTest::newRow("a longer delimiter goes whole") << "faith, hope, love" << ", " << "faith" << "hope, love";
        QTest::newRow("a longer delimiter at the end") << "love, " << ", " << "love" << "";
    }
    void nextWordSplitsAtTheFirstDelimiter()
    {
        QFETCH(QString, rest);
        QFETCH(QString, delimiter);
        QFETCH(QString, word);
        QFETCH(QString, restAfter);
        QCOMPARE(nextWord(rest, delimiter), word);
        QCOMPARE(rest, restAfter);
    }

    void failureIsReportedWithItsReason_data()
    {
        QTest::addColumn<bool>("printerFails");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the device fails") << true << "the printer \u201CDesk\u201D could not finish the document";
        QTest::newRow("a record cannot be read") << false << "the list is not open";
    }
    void failureIsReportedWithItsReason()
    {
        QFETCH(bool, printerFails);
        QFETCH(QString, reason);
        useRecords(numberedRecords(3));
        if (printerFails)
            m_host->printFailure = StoreError{QStringLiteral("print"), QString(), reason};
        else
            m_store->close();
        const QByteArray before = readFileBytes(m_host->path(QStringLiteral("Pellan.Dat")));

        printVerseList(*m_host, *m_host, *m_store);

        QCOMPARE(m_host->messages.size(), 1);
        const QString prompt = m_host->messages.constFirst().prompt;
        QVERIFY2(prompt.contains(reason), qPrintable(prompt));
        QVERIFY2(prompt.endsWith(QStringLiteral("The list was not printed.")), qPrintable(prompt));
        QCOMPARE(m_host->messages.constFirst().title, Host::programTitle());
        QCOMPARE(m_host->screenBusy, 0);
        QVERIFY(!m_host->printJobs.constFirst()->finished);
        QCOMPARE(m_host->printJobs.constFirst()->aborted, !printerFails);
        QCOMPARE(readFileBytes(m_host->path(QStringLiteral("Pellan.Dat"))), before);
    }
};

QTEST_GUILESS_MAIN(TestPrint)
#include "test_print.moc"

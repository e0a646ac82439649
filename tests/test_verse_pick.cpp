/*
 * Checks that readPicked() fetches exactly the record whose number it is given from a store's list
 * file, and that it picks nothing for a number outside the list. Each test encodes numbered
 * records, writes them where the store looks for its list, and only then calls open(), so the file
 * has to be in place first. init() gives each test row a new temporary folder.
 */
#include "store/verse_pick.h"
#include "store/store.h"
#include "support/record_fixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Distinct in every field, so a record taken from the wrong place shows.
VerseRecord numbered(int n)
{
    // The remainders keep chapters within 1 to 150 and verses within 1 to 176: record 256 gets
    // chapter 107 and verse 81.
    return makeRecord(QStringLiteral("Book %1").arg(n), n % 150 + 1, n % 176 + 1,
                      QStringLiteral("Text of record %1").arg(n), QStringLiteral("Topic %1").arg(n), n);
}

} // namespace

class TestVersePick : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup() { m_dir.reset(); }

    // The store reads the file a read-ahead run of 256 records at a time, so the picks sit
    // on both sides of the runs' edges.
    void pickedRecordIsReadAlone_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("pickNo");
        QTest::addColumn<bool>("cutTail");
        QTest::newRow("first") << 600 << 1 << false;
        QTest::newRow("last of the first run") << 600 << 256 << false;
        QTest::newRow("first of the second run") << 600 << 257 << false;
        QTest::newRow("first of the third run") << 600 << 513 << false;
        QTest::newRow("last record") << 600 << 600 << false;
        QTest::newRow("last record before a cut tail") << 600 << 600 << true;
        QTest::newRow("exactly one run") << 256 << 256 << false;
    }
    void pickedRecordIsReadAlone()
    {
        QFETCH(int, records);
        QFETCH(int, pickNo);
        QFETCH(bool, cutTail);
        QList<VerseRecord> list;
        for (int n = 1; n <= records; ++n)
            list.append(numbered(n));
        QByteArray bytes = encodeRecords(list);
        // Adds the first 58 bytes of record 601 as an incomplete tail; the store must still count
        // 600 records and deliver record 600.
        if (cutTail)
            bytes += encodeRecords({numbered(records + 1)}).left(58);
        Store store(listPath());
        writeFileBytes(store.listPath(), bytes);

        QCOMPARE(store.open(), std::nullopt);
        QCOMPARE(store.recordCount(), records);
        PickedVerse entry;
        QCOMPARE(readPicked(store, store.recordCount(), pickNo, entry), std::nullopt);

        // Picks count from 1 and the list from 0, so pick 257 is compared with index 256.
        const VerseRecord &expected = list.at(pickNo - 1);
        QVERIFY(entry.picked);
        QCOMPARE(entry.text, expected.text.text());
        QCOMPARE(entry.book, expected.book.text());
        QCOMPARE(entry.chapter, QString::number(expected.chapter));
        QCOMPARE(entry.verse, QString::number(expected.verse));
        QCOMPARE(entry.topic, expected.topic.text());
    }

    void pickOutsideTheListReadsNothing()
    {
        Store store(listPath());
        writeFileBytes(store.listPath(), encodeRecords({numbered(1)}));
        QCOMPARE(store.open(), std::nullopt);
        // With one record, 0 lies just below the valid picks and 2 just above; both return no
        // error and leave the entry unpicked.
        for (const qint32 pickNo : {0, 2}) {
            PickedVerse entry;
            QCOMPARE(readPicked(store, store.recordCount(), pickNo, entry), std::nullopt);
            QVERIFY(!entry.picked);
        }
        PickedVerse empty;
        // The count passed in sets the limit: with 0, pick 1 is outside although the file holds a
        // record.
        QCOMPARE(readPicked(store, 0, 1, empty), std::nullopt);
        QVERIFY(!empty.picked);
    }

private:
    QString listPath() const { return Store::listPathIn(m_dir->path()); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestVersePick)
#include "test_verse_pick.moc"

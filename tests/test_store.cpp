#include "store/cp1252.h"
#include "store/record_files.h"
#include "support/record_fixture.h"

#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

class TestStore : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    VerseRecord sample(int n) const
    {
        return makeRecord(QStringLiteral("Book%1").arg(n), n, n + 1, QStringLiteral("Text %1").arg(n),
                          QStringLiteral("Topic %1").arg(n), n * 7);
    }

private slots:
    void countDropsShortTail_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("records");
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("less than one record") << 470 << 0;
        QTest::newRow("one record") << 471 << 1;
        QTest::newRow("942 bytes") << 942 << 2;
        QTest::newRow("1000 bytes") << 1000 << 2;
    }
    void countDropsShortTail()
    {
        QFETCH(int, bytes);
        QFETCH(int, records);
        writeFileBytes(path("count.dat"), QByteArray(bytes, 'x'));
        RecordFiles files;
        const Expected<qint16> number = files.OpenRecordFile(path("count.dat"), 2, 471);
        QVERIFY(number);
        const Expected<qint32> counted = files.count(*number);
        QVERIFY(counted);
        QCOMPARE(*counted, records);
    }

    void cutTailReadsAsStartOfNextRecord()
    {
        // 1000 bytes: two records and the first 58 bytes of a third.
        const VerseRecord third = makeRecord(QStringLiteral("Genesis"), 1, 1, QString(400, u'T'),
                                             QStringLiteral("Start"), 9);
        QByteArray bytes = encodeRecords({sample(1), sample(2), third});
        bytes.truncate(1000);
        writeFileBytes(path("tail.dat"), bytes);

        RecordFiles files;
        const qint16 no = *files.OpenRecordFile(path("tail.dat"), 2, 471);
        VerseRecord read;
        QVERIFY(!files.read(no, 3, read));
        QCOMPARE(read.HiddenNo, qint16(9));
        QCOMPARE(read.Book.text(), QStringLiteral("Genesis        "));
        QCOMPARE(read.Chapter, qint16(1));
        QCOMPARE(read.Verse, qint16(1));
        QCOMPARE(read.Text.text(), QString(37, u'T') + QString(363, QChar(0)));
        QCOMPARE(read.Topic.text(), QString(50, QChar(0)));

        // The next write of record 3 replaces the tail.
        QVERIFY(!files.write(no, 3, sample(3)));
        QCOMPARE(*files.count(no), 3);
        QCOMPARE(readRecords(path("tail.dat")), (QList<VerseRecord>{sample(1), sample(2), sample(3)}));
    }

    void readsPastTheEndGiveTheEmptyRecord()
    {
        writeFileBytes(path("two.dat"), encodeRecords({sample(1), sample(2)}));
        RecordFiles files;
        const qint16 no = *files.OpenRecordFile(path("two.dat"), 2, 471);
        for (qint32 n : {3, 4, 1000000}) {
            VerseRecord read = sample(5);
            QVERIFY(!files.read(no, n, read));
            QCOMPARE(read, VerseRecord{});
        }
        VerseRecord second;
        QVERIFY(!files.read(no, 2, second));
        QCOMPARE(second, sample(2));
    }

    void writeAtCountPlusTwoLeavesAnEmptyRecord()
    {
        writeFileBytes(path("gap.dat"), encodeRecords({sample(1)}));
        RecordFiles files;
        const qint16 no = *files.OpenRecordFile(path("gap.dat"), 2, 471);
        QVERIFY(!files.write(no, 3, sample(3)));
        QCOMPARE(*files.count(no), 3);
        QCOMPARE(readRecords(path("gap.dat")), (QList<VerseRecord>{sample(1), VerseRecord{}, sample(3)}));
    }

    void textsAreCutOrFilled_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("18 characters cut to 15") << "1 Thessalonians!!" << "1 Thessalonians";
        QTest::newRow("3 characters filled") << "Job" << "Job            ";
        QTest::newRow("empty filled with blanks") << "" << QString(15, u' ');
        QTest::newRow("leading blank kept") << " Ruth" << " Ruth          ";
        QTest::newRow("outside the character set") << QStringLiteral("\u0100bel") << "?bel           ";
        QTest::newRow("astral character is one ?")
            << QString::fromUcs4(U"\U0001F54Ax") << "?x             ";
        QTest::newRow("accents and upper controls")
            << QStringLiteral("\u00C9sa\u00EFe \u20AC\u2019") << QStringLiteral("\u00C9sa\u00EFe \u20AC\u2019       ");
    }
    void textsAreCutOrFilled()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        FixedText<15> field;
        field.assign(typed);
        QCOMPARE(field.text(), stored);
    }

    void windows1252MatchesQtAndRoundTrips()
    {
        QStringDecoder decoder("windows-1252");
        QVERIFY(decoder.isValid());
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const QString qt = decoder.decode(QByteArray(1, byte));
            const char16_t ours = cp1252::decode(static_cast<uchar>(b));
            // Qt leaves the five undefined bytes to its converter's own choice; every
            // defined byte must read exactly as Qt reads it.
            if (qt.size() == 1 && qt.at(0) != QChar::ReplacementCharacter)
                QCOMPARE(QChar(ours), qt.at(0));
            QCOMPARE(int(cp1252::encode(ours)), b);
        }
    }

    void recordLayoutIsExact()
    {
        const VerseRecord r = makeRecord(QStringLiteral("John"), 3, 16, QStringLiteral("For God"),
                                         QStringLiteral("Love"), -2);
        const QByteArray bytes = encodeRecords({r});
        QCOMPARE(bytes.size(), 471);
        QCOMPARE(bytes.mid(0, 2), QByteArray("\xFE\xFF", 2));
        QCOMPARE(bytes.mid(2, 15), QByteArray("John           "));
        QCOMPARE(bytes.mid(17, 4), QByteArray("\x03\x00\x10\x00", 4));
        QCOMPARE(bytes.mid(21, 7), QByteArray("For God"));
        QCOMPARE(bytes.mid(421, 4), QByteArray("Love"));
        QCOMPARE(bytes.at(470), ' ');
    }

    void comparesByDecodedCharacterCode_data()
    {
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("higher");
        QTest::newRow("capitals before small letters") << "Zeal" << "alms";
        QTest::newRow("blank before letters and digits") << " " << "0";
        QTest::newRow("y-diaeresis before the euro sign") << QStringLiteral("\u00FF") << QStringLiteral("\u20AC");
        QTest::newRow("trade mark after the euro sign") << QStringLiteral("\u20AC") << QStringLiteral("\u2122");
    }
    void comparesByDecodedCharacterCode()
    {
        QFETCH(QString, lower);
        QFETCH(QString, higher);
        FixedText<50> a, b;
        a.assign(lower);
        b.assign(higher);
        QVERIFY(a.compare(b) < 0);
        QVERIFY(b.compare(a) > 0);
        QCOMPARE(a.compare(a), 0);
    }

    void fileNumbersAreTheLowestFree()
    {
        RecordFiles files;
        QCOMPARE(files.nextFree(), qint16(1));
        const qint16 a = *files.OpenRecordFile(path("a.dat"), 2, 471);
        const qint16 b = *files.OpenRecordFile(path("b.dat"), 2, 471);
        QCOMPARE(a, qint16(1));
        QCOMPARE(b, qint16(2));
        files.close(a);
        QCOMPARE(files.nextFree(), qint16(1));
        QVERIFY(QFile::exists(path("a.dat")));
        files.closeAll();
        QVERIFY(!files.isOpen(b));
        QVERIFY(!RecordFiles::deleteFile(path("a.dat")));
        QVERIFY(!QFile::exists(path("a.dat")));
        QVERIFY(!RecordFiles::deleteFile(path("a.dat")));
    }

    void openFailureNamesFileAndReason()
    {
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder.dat")));
        RecordFiles files;
        const Expected<qint16> opened = files.OpenRecordFile(path("folder.dat"), 2, 471);
        QVERIFY(!opened);
        QCOMPARE(opened.error().fileName(), QStringLiteral("folder.dat"));
        QVERIFY2(opened.error().message().contains(m_dir.path()), qPrintable(opened.error().message()));
        QVERIFY(opened.error().message().contains(QStringLiteral("directory")));
    }

    void failedWriteLeavesTheFileAsItWas()
    {
        const QByteArray before = encodeRecords({sample(1), sample(2)});
        writeFileBytes(path("full.dat"), before);
        RecordFiles files;
        const qint16 no = *files.OpenRecordFile(path("full.dat"), 2, 471);

        // A file-size limit halfway into the third record stands in for a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limit = old;
        limit.rlim_cur = static_cast<rlim_t>(before.size() + 200);
        setrlimit(RLIMIT_FSIZE, &limit);
        const MaybeError error = files.write(no, 3, sample(3));
        setrlimit(RLIMIT_FSIZE, &old);

        QVERIFY(error);
        QVERIFY(error->message().contains(QStringLiteral("full.dat")));
        QCOMPARE(readFileBytes(path("full.dat")), before);
    }
};

QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"

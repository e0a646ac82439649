/*
 * Writes record files into a temporary folder, lets RecordFile or the atomic replacement work on
 * them, and compares what is then on disk with the expected bytes. Numbered sample records can be
 * told apart, and a listing of the folder shows whether a temporary file was left behind. The
 * folder is what the tests share: init() makes it new and cleanup() removes it around each test
 * function and each data row. Faults such as a full disk are raised by objects in an inner block
 * or a lambda, so the file is checked after they are gone.
 */
#include "store/atomic_file.h"
#include "store/cp1252.h"
#include "store/record_file.h"
#include "support/permissions.h"
#include "support/record_fixture.h"
#include "support/write_faults.h"

#include <QDir>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <memory>


using Attempt = std::function<MaybeError(const QString &, const QByteArray &)>;
// Makes the function type usable as a column of a test table, so that a row can carry code instead
// of plain data. An Attempt gets the file and its new bytes and returns the error it met.
Q_DECLARE_METATYPE(Attempt)

class TestStore : public QObject {
    Q_OBJECT

private:
    // A fresh folder per test, so a test can tell exactly which files it left behind.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // The record file at `file`, or null when it cannot be opened.
    static std::unique_ptr<RecordFile> openRecordFile(const QString &file)
    {
        // The caller becomes owner of the file. The error is dropped here, so the test that looks
        // at the reason calls RecordFile::open itself.
        Expected<std::unique_ptr<RecordFile>> opened = RecordFile::open(file);
        return opened ? opened.take() : nullptr;
    }

    // Each field follows from n, so a record found in the wrong place gives away its number:
    // sample(3) is Book3, chapter 3, verse 4, with 21 as its hiddenNo.
    VerseRecord sample(int n) const
    {
        return makeRecord(QStringLiteral("Book%1").arg(n), n, n + 1, QStringLiteral("Text %1").arg(n),
                          QStringLiteral("Topic %1").arg(n), n * 7);
    }
    QList<VerseRecord> samples(int from, int count) const
    {
        QList<VerseRecord> records;
        for (int n = from; n < from + count; ++n)
            records.append(sample(n));
        return records;
    }
    // Every name in the test folder, to catch a temporary file left behind.
    QStringList folderEntries() const
    {
        // Hidden entries are listed too, because a temporary file with a leading dot would
        // otherwise go unseen.
        return QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_dir.reset(); }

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
        const std::unique_ptr<RecordFile> file = openRecordFile(path("count.dat"));
        QVERIFY(file);
        const Expected<qint32> counted = file->count();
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

        const std::unique_ptr<RecordFile> file = openRecordFile(path("tail.dat"));
        QVERIFY(file);
        VerseRecord read;
        QVERIFY(!file->read(3, read));
        QCOMPARE(read.hiddenNo, qint16(9));
        QCOMPARE(read.book.text(), QStringLiteral("Genesis        "));
        QCOMPARE(read.chapter, qint16(1));
        QCOMPARE(read.verse, qint16(1));
        // The fields before the text take 2 + 15 + 2 + 2 = 21 bytes, so 58 - 21 = 37 bytes of it
        // are left. What was cut off reads as zero bytes, not as blanks.
        QCOMPARE(read.text.text(), QString(37, u'T') + QString(363, QChar(0)));
        QCOMPARE(read.topic.text(), QString(50, QChar(0)));

        // The next write of record 3 replaces the tail.
        QVERIFY(!file->write(3, sample(3)));
        QCOMPARE(*file->count(), 3);
        QCOMPARE(readRecords(path("tail.dat")), (QList<VerseRecord>{sample(1), sample(2), sample(3)}));
    }

    void readsPastTheEndGiveTheEmptyRecord()
    {
        writeFileBytes(path("two.dat"), encodeRecords({sample(1), sample(2)}));
        const std::unique_ptr<RecordFile> file = openRecordFile(path("two.dat"));
        QVERIFY(file);
        for (qint32 n : {3, 4, 1000000}) {
            // Starts out filled, so that equality with the empty record proves the read has
            // overwritten it.
            VerseRecord read = sample(5);
            QVERIFY(!file->read(n, read));
            QCOMPARE(read, VerseRecord{});
        }
        VerseRecord second;
        QVERIFY(!file->read(2, second));
        QCOMPARE(second, sample(2));
    }

    void writeAtCountPlusTwoLeavesAnEmptyRecord()
    {
        writeFileBytes(path("gap.dat"), encodeRecords({sample(1)}));
        const std::unique_ptr<RecordFile> file = openRecordFile(path("gap.dat"));
        QVERIFY(file);
        // The file ends at byte 471 and record 3 begins at 942; the record between them was never
        // written and has to read as empty.
        QVERIFY(!file->write(3, sample(3)));
        QCOMPARE(*file->count(), 3);
        QCOMPARE(readRecords(path("gap.dat")), (QList<VerseRecord>{sample(1), VerseRecord{}, sample(3)}));
    }

    // The records the grid shows are read from the file as they are shown. A record the
    // program writes in place afterwards goes on showing what it held; another program
    // cutting the file shorter loses the records past the cut, which read as lost instead
    // of as anything else, and writes into the cut file are refused and change nothing.
    void shownRecordsKeepOwnWritesAndLoseWhatIsCut()
    {
        // More records than one read brings in, so the cut lies in a block not yet read.
        const qint32 count = 600;
        writeFileBytes(path("cut.dat"), encodeRecords(samples(1, count)));
        std::unique_ptr<RecordFile> file = openRecordFile(path("cut.dat"));
        QVERIFY(file);
        ShownRecords shown;
        QVERIFY(!file->showRecords(count, shown));
        QCOMPARE(shown.count(), count);

        std::array<uchar, VerseRecord::Size> bytes{};
        // Record numbers of the file start at 1 and indexes of the shown records at 0, so write(1)
        // and copyRecord(0) mean the same record. The shown copy keeps the old contents while
        // file->read() below gives the new ones.
        QVERIFY(!file->write(1, sample(99)));
        QVERIFY(shown.copyRecord(0, bytes));
        QCOMPARE(VerseRecord::decode(bytes), sample(1));
        VerseRecord stored;
        QVERIFY(!file->read(1, stored));
        QCOMPARE(stored, sample(99));

        // Cuts the file by its path, behind the back of the open RecordFile, to 942 bytes. Record
        // 2 ends exactly there and can still be shown.
        QVERIFY(QFile::resize(path("cut.dat"), 2 * VerseRecord::Size));
        const QByteArray left = readFileBytes(path("cut.dat"));
        QVERIFY(shown.copyRecord(1, bytes));
        QCOMPARE(VerseRecord::decode(bytes), sample(2));
        // Filled with 7 beforehand, so the zeros found afterwards show that a failed copy clears
        // the buffer instead of leaving old bytes in it.
        bytes.fill(7);
        QVERIFY(!shown.copyRecord(count - 1, bytes));
        QVERIFY(std::all_of(bytes.begin(), bytes.end(), [](uchar byte) { return byte == 0; }));
        QVERIFY(!shown.copyRecord(count, bytes));

        // Record 2 still lies wholly inside the cut file and record 600 far beyond it. Both writes
        // are refused, so it is the changed file that counts and not the place of the record.
        for (qint32 recordNo : {2, count}) {
            const MaybeError error = file->write(recordNo, sample(5));
            QVERIFY(error);
            QVERIFY(RecordFile::stale(*error));
            QVERIFY2(error->message().contains(QStringLiteral("\u201Ccut.dat\u201D"))
                         && error->message().contains(QStringLiteral("another program changed")),
                     qPrintable(error->message()));
        }
        QCOMPARE(readFileBytes(path("cut.dat")), left);

        // Shown records outlive the file they came from, and read nothing more from it.
        file.reset();
        // The record at index 0 was overwritten through write() and its old contents can still be
        // had; the one at index 1 was not, and with the file closed it is lost.
        QVERIFY(!shown.copyRecord(1, bytes));
        QVERIFY(shown.copyRecord(0, bytes));
        QCOMPARE(VerseRecord::decode(bytes), sample(1));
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
        // The character takes two UTF-16 units in the QString but must yield a single ?, which
        // leaves room for x and 13 blanks.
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

    void firstUnencodableFindsTheFirstCharacterWithoutAByte_data()
    {
        QTest::addColumn<QString>("text");
        // -1 when every character has its byte.
        QTest::addColumn<int>("position");
        QTest::addColumn<uint>("codePoint");
        QTest::newRow("empty") << QString() << -1 << 0u;
        // U+0081 belongs to a byte that Windows-1252 leaves undefined, yet it counts as encodable
        // here, and so does NUL.
        QTest::newRow("Latin-1, upper controls and a NUL")
            << QStringLiteral("\u00C9sa\u00EFe \u20AC\u2019\u0081") + QChar(0) << -1 << 0u;
        QTest::newRow("Greek after Latin") << QStringLiteral("word \u03A9\u03B1") << 5 << 0x03A9u;
        // Two characters here have no byte; the first must be reported, and as the whole code
        // point, not as its leading surrogate 0xD83D.
        QTest::newRow("an astral character is one")
            << QString::fromUcs4(U"ab\U0001F54A\u0100") << 2 << 0x1F54Au;
        QTest::newRow("a lone surrogate") << QStringLiteral("x") + QChar(0xDC00) << 1 << 0xDC00u;
    }
    void firstUnencodableFindsTheFirstCharacterWithoutAByte()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(uint, codePoint);
        const std::optional<cp1252::Unencodable> found = cp1252::firstUnencodable(text);
        QCOMPARE(found.has_value(), position >= 0);
        if (found) {
            QCOMPARE(int(found->position), position);
            QCOMPARE(uint(found->codePoint), codePoint);
        }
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
            // Holds for all 256 bytes, the undefined ones included. Two bytes read as the same
            // character would fail here, because encode could give back just one of them.
            QCOMPARE(int(cp1252::encode(ours)), b);
        }
    }

    // The fields follow without gaps: 2 + 15 + 2 + 2 + 400 + 50 = 471 bytes. Numbers are stored
    // low byte first, so -2 becomes FE FF and verse 16 becomes 10 00.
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

    void deletingAFileThatIsGoneIsNoError()
    {
        writeFileBytes(path("a.dat"), encodeRecords({sample(1)}));
        QVERIFY(!RecordFile::deleteFile(path("a.dat")));
        QVERIFY(!QFile::exists(path("a.dat")));
        QVERIFY(!RecordFile::deleteFile(path("a.dat")));
    }

    void openFailureNamesFileAndReason()
    {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder.dat")));
        const Expected<std::unique_ptr<RecordFile>> opened = RecordFile::open(path("folder.dat"));
        QVERIFY(!opened);
        QCOMPARE(opened.error().fileName(), QStringLiteral("folder.dat"));
        QVERIFY2(opened.error().message().contains(m_dir->path()), qPrintable(opened.error().message()));
        QVERIFY(opened.error().message().contains(QStringLiteral("directory")));
    }

    void failedWriteLeavesTheFileAsItWas()
    {
        const QByteArray before = encodeRecords({sample(1), sample(2)});
        writeFileBytes(path("full.dat"), before);
        const std::unique_ptr<RecordFile> file = openRecordFile(path("full.dat"));
        QVERIFY(file);

        // A file-size limit halfway into the third record stands in for a full disk.
        MaybeError error;
        {
            // The limit is 942 + 200 = 1142 bytes and record 3 would end at 1413, so the system
            // may take a part of it. None of that part may be left in the file.
            FileSizeLimit limit(before.size() + 200);
            QVERIFY2(limit.active(), "the file-size limit cannot be set");
            error = file->write(3, sample(3));
        }

        QVERIFY(error);
        QVERIFY(error->message().contains(QStringLiteral("full.dat")));
        QCOMPARE(readFileBytes(path("full.dat")), before);
    }

    void replaceFileSwapsInTheWholeNewVersion()
    {
        const QString file = path("swap.dat");
        writeFileBytes(file, encodeRecords(samples(1, 3)));
        // Set explicitly, so that the check below can tell whether the new version took over the
        // permissions of the old one.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        // Two hundred records cross Qt's write buffer several times over.
        const QByteArray next = encodeRecords(samples(10, 200)) + QByteArray("tail", 4);

        QVERIFY(!replaceFile(file, next));

        QCOMPARE(readFileBytes(file), next);
        // Qt also reports the rights of the current user, which follow from the others here, so
        // they are masked out.
        QCOMPARE(QFile::permissions(file) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        QCOMPARE(folderEntries(), QStringList{QStringLiteral("swap.dat")});

        // The streaming form, written a record at a time, gives the same bytes.
        AtomicFileWriter writer(file);
        QVERIFY(!writer.open());
        for (const VerseRecord &record : samples(1, 3))
            QVERIFY(!writer.write(encodeRecords({record})));
        // The swap takes place at the commit. The file shrinks from 94204 bytes to 1413, and none
        // of the longer version may remain behind the new end.
        QVERIFY(!writer.commit());
        QCOMPARE(readFileBytes(file), encodeRecords(samples(1, 3)));
    }

    // A write the system cuts short is made again from where it stopped, inside a piece or
    // between two, so the file gets every byte of the pieces in turn; an empty piece moves
    // nothing.
    void gatheredWritesGoOnAfterShortOnes_data()
    {
        QTest::addColumn<int>("most");
        QTest::newRow("a byte at a time") << 1;
        QTest::newRow("stopping inside pieces") << 700;
        QTest::newRow("stopping where pieces meet") << 3 * int(VerseRecord::Size);
    }
    void gatheredWritesGoOnAfterShortOnes()
    {
        QFETCH(int, most);
        constexpr qsizetype kSize = VerseRecord::Size;
        const QByteArray records = encodeRecords(samples(1, 6));
        const QByteArray before("before", 6);
        // The pieces out of order, with an empty one among them.
        const std::array<std::pair<qsizetype, qsizetype>, 5> spans = {
            {{3 * kSize, 2 * kSize}, {0, kSize}, {0, 0}, {5 * kSize, kSize}, {kSize, 2 * kSize}}};
        // By these spans the pieces are records 4 and 5, record 1, nothing, record 6, then records
        // 2 and 3. A limit of 3 * 471 = 1413 bytes stops exactly after the second piece, one of
        // 700 inside the first.
        std::vector<iovec> pieces;
        QByteArray expected = before;
        for (const auto &[from, length] : spans) {
            // The pieces point into `records` and copy nothing, so it must outlive the write.
            // iovec has no const pointer, hence the cast.
            pieces.push_back(iovec{const_cast<char *>(records.constData() + from), static_cast<size_t>(length)});
            expected.append(records.mid(from, length));
        }

        const QString file = path("pieces.dat");
        AtomicFileWriter writer(file);
        QVERIFY(!writer.open());
        {
            ShortWrites cut(most);
            QVERIFY(!writer.write(before));
            QVERIFY(!writer.write(std::span<const iovec>(pieces)));
        }
        QVERIFY(!writer.commit());
        QCOMPARE(readFileBytes(file), expected);
    }

    void replaceFileFailureKeepsTheOldVersion_data()
    {
        // A row makes the attempt under its own fault and hands back the error; the test that runs
        // it makes the same checks for each.
        QTest::addColumn<Attempt>("attempt");
        QTest::newRow("file-size limit halfway") << Attempt([](const QString &file, const QByteArray &bytes) {
            FileSizeLimit limit(bytes.size() / 2);
            return limit.active() ? replaceFile(file, bytes)
                                  : MaybeError(StoreError{"limit", file, "not set"});
        });
        QTest::newRow("disk full from the first write")
            << Attempt([](const QString &file, const QByteArray &bytes) {
                   FailingWrites full(1, FailingWrites::FromThenOn);
                   return replaceFile(file, bytes);
               });
        // Swapping a file in by a rename takes write permission on the folder alone. The file's
        // own permission has to be heeded for this attempt to fail.
        QTest::newRow("read-only file") << Attempt([](const QString &file, const QByteArray &bytes) {
            QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadUser);
            ObeyFilePermissions obey;
            MaybeError error = obey.active() ? replaceFile(file, bytes)
                                             : MaybeError(StoreError{"permissions", file, "still overridden"});
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
            return error;
        });
        QTest::newRow("abandoned before the commit")
            << Attempt([](const QString &file, const QByteArray &bytes) -> MaybeError {
                   AtomicFileWriter writer(file);
                   if (MaybeError error = writer.open())
                       return error;
                   // The result is not looked at, since the writer leaves scope without a commit:
                   // whatever was written has to vanish with it.
                   writer.write(bytes);
                   return StoreError{"abandon", file, "on purpose"};
               });
    }
    void replaceFileFailureKeepsTheOldVersion()
    {
        QFETCH(Attempt, attempt);
        const QString file = path("keep.dat");
        const QByteArray old = encodeRecords(samples(1, 5));
        writeFileBytes(file, old);

        const MaybeError error = attempt(file, encodeRecords(samples(20, 100)));

        QVERIFY(error);
        QVERIFY2(error->message().contains(QStringLiteral("keep.dat")), qPrintable(error->message()));
        QCOMPARE(readFileBytes(file), old);
        QCOMPARE(folderEntries(), QStringList{QStringLiteral("keep.dat")});
    }

    void replaceFileSurvivesAFailureAtEveryWrite()
    {
        const QString file = path("every.dat");
        const QByteArray old = encodeRecords(samples(1, 4));
        const QList<VerseRecord> records = samples(30, 150);
        const QByteArray next = encodeRecords(records);
        // Record by record, so a failure can fall at many points of the new version.
        const auto rewrite = [&]() -> MaybeError {
            AtomicFileWriter writer(file);
            if (MaybeError error = writer.open())
                return error;
            // A failed write is not looked at here, so commit() has to report it; otherwise the
            // rounds below would see no error.
            for (const VerseRecord &record : records)
                writer.write(encodeRecords({record}));
            return writer.commit();
        };
        writeFileBytes(file, old);
        int writes = 0;
        {
            // Set to fail at a write that never comes, so it merely counts the writes of one
            // complete rewrite.
            FailingWrites counter(std::numeric_limits<int>::max());
            QVERIFY(!rewrite());
            writes = counter.seen();
        }
        QCOMPARE(readFileBytes(file), next);
        QVERIFY2(writes > 1, "a rewrite this long takes more than one write");

        // Each round lets one write fail, from the first to the last. The old list is put back
        // before the fault begins, so its own writes are not counted.
        for (int n = 1; n <= writes; ++n) {
            writeFileBytes(file, old);
            MaybeError error;
            {
                FailingWrites fault(n);
                error = rewrite();
                // Shows that the fault was really met, or the error could have come from somewhere
                // else.
                QCOMPARE(fault.failed(), 1);
            }
            QVERIFY2(error, qPrintable(QStringLiteral("write %1 failed unnoticed").arg(n)));
            QVERIFY(error->message().contains(QStringLiteral("No space left on device")));
            QCOMPARE(readFileBytes(file), old);
            QCOMPARE(folderEntries(), QStringList{QStringLiteral("every.dat")});
        }
    }

    void replaceFileRefusesAFolder()
    {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder.dat")));
        const MaybeError error = replaceFile(path("folder.dat"), QByteArray(471, 'x'));
        QVERIFY(error);
        // The folder must still be there as a folder, not swapped for the 471 bytes.
        QVERIFY(QFileInfo(path("folder.dat")).isDir());
        QVERIFY(error->message().contains(QStringLiteral("folder")));
    }
};

QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"

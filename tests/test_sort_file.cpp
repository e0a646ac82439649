/*
 * Sorts, extends and shortens real list files in a temporary folder and checks the bytes that end
 * up on disk. The random test runs the same input through selectionSort, a model that works on
 * byte arrays through readAt and writeAt, and through sortList, then compares both files. The
 * later tests pin down single properties: the placing of records, the key order, reading after a
 * sort, and an unchanged list after a failed or cancelled rebuild. Each test builds its own
 * ListFiles and writes the files before calling open(), so the store is opened on what is already
 * there.
 */
#include "store/sort_file.h"
#include "store/store.h"
#include "support/permissions.h"
#include "support/record_fixture.h"
#include "support/write_faults.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>

namespace {

constexpr qsizetype kSize = static_cast<qsizetype>(VerseRecord::Size);

// The list's order as the selection sort that defines it, step by step against the
// files: one pass per output record picks the last record whose key is not above the smallest so far,
// starting from the two-character text "zz", copies it into the scratch file and marks
// it in the data file with the key "zzz". Then the data file is deleted and rebuilt from
// the scratch file. Files are byte arrays here; texts compare as QStrings, ordinally.
VerseRecord readAt(const QByteArray &file, qint32 recordNo)
{
    // Record numbers start at 1, so record 3 begins at byte 942. mid() clips at the end of the
    // array, and a short or empty result is filled up with zero bytes, because decode takes
    // exactly one whole record.
    QByteArray bytes = file.mid((recordNo - 1) * kSize, kSize);
    bytes.append(QByteArray(kSize - bytes.size(), '\0'));
    return VerseRecord::decode(std::span<const uchar, VerseRecord::Size>(
        reinterpret_cast<const uchar *>(bytes.constData()), VerseRecord::Size));
}

// Writes past the end first stretch the array with zero bytes: record 3 put into 500 bytes ends at
// 1413, so 913 are added. Bytes after the record stay as they are, which is how the scratch file
// keeps its old records beyond the list.
void writeAt(QByteArray &file, qint32 recordNo, const VerseRecord &record)
{
    const qsizetype at = (recordNo - 1) * kSize;
    if (file.size() < at + kSize)
        file.append(QByteArray(at + kSize - file.size(), '\0'));
    record.encode(std::span<uchar, VerseRecord::Size>(reinterpret_cast<uchar *>(file.data() + at),
                                                       VerseRecord::Size));
}

// Equal keys come out in reverse file order: with the keys B, A, A the passes take records 3, 2
// and 1. The rebuilt data holds exactly n records, so a short tail after the last one is gone.
void selectionSort(QByteArray &data, QByteArray &scratch, qint32 n, bool byBook)
{
    auto key = [byBook](const VerseRecord &r) { return byBook ? r.book.text() : r.topic.text(); };
    // Declared outside the loop, so a pass that finds no key up to "zz" takes the index of the
    // pass before once more, or record 1 if it is the first pass.
    qint32 minIndex = 1;
    qint32 outIndex = 1;
    for (qint32 pass = 1; pass <= n; ++pass) {
        QString minKey = QStringLiteral("zz");
        for (qint32 i = 1; i <= n; ++i) {
            const VerseRecord r = readAt(data, i);
            // The test is "not above", so a later equal key replaces an earlier one. Keys are
            // compared at full field width, so even a stored "zz" is longer than the bare starting
            // text, lies above it and fails this test.
            if (key(r) <= minKey) {
                minKey = key(r);
                minIndex = i;
            }
        }
        VerseRecord taken = readAt(data, minIndex);
        writeAt(scratch, outIndex, taken);
        if (byBook)
            taken.book.assign(QStringLiteral("zzz"));
        else
            taken.topic.assign(QStringLiteral("zzz"));
        writeAt(data, minIndex, taken);
        ++outIndex;
    }
    data.clear();
    for (qint32 i = 1; i <= n; ++i)
        writeAt(data, i, readAt(scratch, i));
}

QByteArray randomBytes(QRandomGenerator &rng, qsizetype count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (char &c : bytes)
        c = static_cast<char>(rng.bounded(256));
    return bytes;
}

// A key of up to three characters, blank-filled: ties are common, blank keys occur, and
// letters of the upper half turn up after the first character. With `anyStart` the key
// may also begin at or above "zz".
QByteArray randomKey(QRandomGenerator &rng, qsizetype width, bool anyStart)
{
    static const QByteArray firsts = QByteArray(" ABab0yz\x00", 9);
    static const QByteArray highFirsts = QByteArrayLiteral("z{\xC9\x80");
    static const QByteArray laters = QByteArray(" Aaz{\xC9\xE9\x80\x8A\x00", 10);
    QByteArray key(width, ' ');
    const int length = rng.bounded(4);
    for (int i = 0; i < length; ++i) {
        // Without `anyStart` a key can still reach "zz", by a first z followed by z, { or a letter
        // of the upper half. The test therefore counts such keys and does not go by the flag.
        const QByteArray &pool = i == 0 ? (anyStart && rng.bounded(3) == 0 ? highFirsts : firsts) : laters;
        key[i] = pool.at(rng.bounded(static_cast<int>(pool.size())));
    }
    return key;
}

bool belowZz(const QString &key)
{
    return key < QStringLiteral("zz");
}

// The folder is declared before the store: its path is needed to construct the store, and the
// reverse order of destruction ends the store before the folder is removed.
struct ListFiles {
    QTemporaryDir dir;
    Store store{Store::listPathIn(dir.path())};

    void open() { QVERIFY(!store.open()); }
};

} // namespace

class TestSortFile : public QObject {
    Q_OBJECT

private slots:
    void matchesTheSelectionSort()
    {
        QRandomGenerator rng(20260305);
        int compared = 0;
        for (int round = 0; round < 400; ++round) {
            const bool byBook = rng.bounded(2) == 0;
            const bool anyStart = rng.bounded(4) == 0;
            const qint32 n = rng.bounded(10);
            // Byte offset and width of the key in the record. The topic ends at 421 + 50 = 471,
            // the end of the record. The other bytes stay random, so a sort that carried over less
            // than the whole record would show.
            const qsizetype keyAt = byBook ? 2 : 421;
            const qsizetype width = byBook ? 15 : 50;

            QByteArray data;
            for (qint32 i = 0; i < n; ++i) {
                QByteArray record = randomBytes(rng, kSize);
                record.replace(keyAt, width, randomKey(rng, width, anyStart));
                data.append(record);
            }
            if (rng.bounded(2) == 0)
                data.append(randomBytes(rng, 1 + rng.bounded(kSize - 1)));
            const bool scratchExists = rng.bounded(2) == 0;
            const QByteArray scratch = scratchExists ? randomBytes(rng, rng.bounded(12 * kSize + kSize)) : QByteArray();

            ListFiles files;
            writeFileBytes(files.store.listPath(), data);
            if (scratchExists)
                writeFileBytes(files.store.scratchPath(), scratch);
            files.open();
            files.store.setSortOrder(byBook ? SortField::Book : SortField::Topic);
            QCOMPARE(files.store.recordCount(), n);

            const MaybeError error = sortList(files.store);
            QVERIFY2(!error, qPrintable(error ? error->message() : QString()));
            const QByteArray gotData = readFileBytes(files.store.listPath());
            const QByteArray gotScratch = readFileBytes(files.store.scratchPath());
            // The old scratch copy the new one replaced is gone with every temporary file.
            QCOMPARE(QDir(files.dir.path()).entryList(QDir::Files | QDir::Hidden),
                     (QStringList{QStringLiteral("Pellan.Dat"), QStringLiteral("Tmp.Tmp")}));

            QByteArray expectedData = data;
            QByteArray expectedScratch = scratch;
            selectionSort(expectedData, expectedScratch, n, byBook);

            const QString context = QStringLiteral("round %1").arg(round);
            qint32 eligible = 0;
            for (qint32 i = 1; i <= n; ++i) {
                const VerseRecord r = readAt(data, i);
                eligible += belowZz(byBook ? r.book.text() : r.topic.text()) ? 1 : 0;
            }
            // Every key can be picked by the model, so both files must match it to the last byte,
            // including what the old scratch file held beyond n records. An empty list lands here
            // as well.
            if (eligible == n) {
                QVERIFY2(gotData == expectedData, qPrintable(context));
                QVERIFY2(gotScratch == expectedScratch, qPrintable(context));
                ++compared;
                continue;
            }

            // Where keys lie at or above "zz", the selection sort copies marked records in
            // their place; the store keeps each record once and puts those keys last,
            // after the same leading run.
            QCOMPARE(gotData.size(), n * kSize);
            // The first passes take the keys below "zz" before anything else, so this part still
            // agrees. With the keys zy, zz and Acts two are eligible, and the first 942 bytes are
            // compared.
            QVERIFY2(gotData.left(eligible * kSize) == expectedData.left(eligible * kSize), qPrintable(context));
            QList<QByteArray> before, after;
            for (qint32 i = 0; i < n; ++i) {
                before.append(data.mid(i * kSize, kSize));
                after.append(gotData.mid(i * kSize, kSize));
            }
            // Sorting both lists compares them regardless of order while still counting
            // duplicates: a record lost or written twice makes them differ.
            std::sort(before.begin(), before.end());
            std::sort(after.begin(), after.end());
            QVERIFY2(before == after, qPrintable(context));
            QVERIFY2(gotScratch.left(n * kSize) == gotData, qPrintable(context));
            QVERIFY2(gotScratch.mid(n * kSize) == scratch.mid(n * kSize), qPrintable(context));
        }
        // Keeps the test from losing its force: if the random keys seldom lay below "zz", the full
        // comparison would hardly run.
        QVERIFY(compared > 250);
    }

    // A short list goes out as it lies in memory, a long one copied together run by run;
    // either way every record lands in its place in both files, and the scratch copy keeps
    // its records beyond the list.
    void writesEveryRecordInItsPlace_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("short list, at its longest") << 1024;
        QTest::newRow("long list, at its shortest") << 1025;
        QTest::newRow("long list of several runs") << 4500;
    }
    void writesEveryRecordInItsPlace()
    {
        QFETCH(int, count);
        static const QStringList books = {QStringLiteral("Genesis"), QStringLiteral("Psalms"), QStringLiteral("John"),
                                          QStringLiteral("Acts"), QStringLiteral("Romans")};
        QList<VerseRecord> records;
        // 7 leaves 2 when divided by 5, so the books come in the order Genesis, John, Romans,
        // Psalms, Acts and neighbours in the list differ. The verse runs from 1 to 176 before the
        // chapter goes up, and the numbered text tells records with equal keys apart.
        for (int i = 0; i < count; ++i)
            records.append(makeRecord(books[i * 7 % books.size()], 1 + i / 176, 1 + i % 176,
                                      QStringLiteral("Text %1").arg(i), QStringLiteral("Topic")));
        const QByteArray list = encodeRecords(records);
        const QByteArray oldScratch = QByteArray((count + 3) * kSize, 'x');

        ListFiles files;
        writeFileBytes(files.store.listPath(), list);
        writeFileBytes(files.store.scratchPath(), oldScratch);
        files.open();
        files.store.setSortOrder(SortField::Book);
        QVERIFY(!sortList(files.store));

        QByteArray expected;
        const std::span<const uchar> bytes(reinterpret_cast<const uchar *>(list.constData()),
                                           static_cast<std::size_t>(list.size()));
        // The expected order comes from sortedOrder itself, so this test checks the placing of
        // records and not the order. Its indexes count from 0, unlike record numbers.
        for (const qint32 index : sortedOrder(bytes, SortField::Book))
            expected.append(list.mid(index * kSize, kSize));
        QVERIFY(readFileBytes(files.store.listPath()) == expected);
        QVERIFY(readFileBytes(files.store.scratchPath()) == expected + oldScratch.mid(count * kSize));
    }

    // Keys compare by the characters their bytes stand for, not by the bytes: the euro
    // sign is byte 128 but character U+20AC, so it sorts after every letter of the list.
    void sortsByDecodedCharacterCode_data()
    {
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("higher");
        QTest::newRow("capitals before small letters") << "Zeal" << "alms";
        QTest::newRow("blank before letters and digits") << " " << "0";
        // The row that tells characters from bytes: y-diaeresis is byte 255 and the euro sign byte
        // 128, so a comparison of bytes would turn this pair round. The other rows come out the
        // same either way.
        QTest::newRow("y-diaeresis before the euro sign") << QStringLiteral("\u00FF") << QStringLiteral("\u20AC");
        QTest::newRow("trade mark after the euro sign") << QStringLiteral("\u20AC") << QStringLiteral("\u2122");
    }
    void sortsByDecodedCharacterCode()
    {
        QFETCH(QString, lower);
        QFETCH(QString, higher);
        ListFiles files;
        writeFileBytes(files.store.listPath(),
                       encodeRecords({makeRecord("Acts", 1, 0, "", higher), makeRecord("Acts", 2, 0, "", lower)}));
        files.open();
        files.store.setSortOrder(SortField::Topic);

        QVERIFY(!sortList(files.store));

        QList<int> chapters;
        for (const VerseRecord &r : readRecords(files.store.listPath()))
            chapters.append(r.chapter);
        QCOMPARE(chapters, (QList<int>{2, 1}));
    }

    // The chapter serves as a name for each record. Acts and zy lie below "zz"; then come the two
    // equal zz top, the later one first, then { (U+007B) and the accented capital E (U+00C9).
    void keysAtOrAboveZzComeLastInKeyOrder()
    {
        ListFiles files;
        writeFileBytes(files.store.listPath(),
                       encodeRecords({makeRecord("{brace", 1, 0, "", ""), makeRecord("zz top", 2, 0, "", ""),
                                      makeRecord(QString::fromUtf8("\u00C9mile"), 3, 0, "", ""),
                                      makeRecord("zy", 4, 0, "", ""), makeRecord("zz top", 5, 0, "", ""),
                                      makeRecord("Acts", 6, 0, "", "")}));
        files.open();
        files.store.setSortOrder(SortField::Book);

        QVERIFY(!sortList(files.store));

        QList<int> chapters;
        for (const VerseRecord &r : readRecords(files.store.listPath()))
            chapters.append(r.chapter);
        QCOMPARE(chapters, (QList<int>{6, 4, 5, 2, 1, 3}));
    }

    void readsTheNewListOnceSorted()
    {
        ListFiles files;
        writeFileBytes(files.store.listPath(), encodeRecords(fiveShortRecords()));
        files.open();

        QVERIFY(!sortList(files.store));

        QVERIFY(files.store.isOpen());
        const Expected<VerseRecord> first = files.store.read(1);
        QVERIFY(first);
        QCOMPARE(first->topic.trimmed(), QStringLiteral("Comfort"));
        // Nothing but the list and the scratch file is left in the folder.
        QCOMPARE(QDir(files.dir.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("Pellan.Dat"), QStringLiteral("Tmp.Tmp")}));
    }

    void failedWritesLeaveTheListAsItWas_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("failedFile");
        QTest::newRow("scratch file name taken by a folder") << "scratch folder" << "Tmp.Tmp";
        QTest::newRow("full disk") << "size limit" << "Tmp.Tmp";
        QTest::newRow("read-only folder") << "read-only folder" << "Pellan.Dat";
    }
    void failedWritesLeaveTheListAsItWas()
    {
        QFETCH(QString, obstacle);
        QFETCH(QString, failedFile);
        ListFiles files;
        const QByteArray before = encodeRecords(fiveShortRecords());
        writeFileBytes(files.store.listPath(), before);
        files.open();

        {
            // Filled in the branch that needs them and ended with the block, so that the checks
            // after it run without them.
            std::optional<FileSizeLimit> limit;
            std::optional<ObeyFilePermissions> obey;
            if (obstacle == u"scratch folder") {
                QVERIFY(QDir(files.dir.path()).mkdir(QStringLiteral("Tmp.Tmp")));
            } else if (obstacle == u"size limit") {
                // This is 942 bytes, while the smallest rebuilt list, after the deletion, would
                // have four records and 1884 bytes; each action runs into the limit.
                limit.emplace(2 * VerseRecord::Size);
                QVERIFY2(limit->active(), "the file-size limit cannot be set");
            } else {
                // Made before the folder turns read-only, for afterwards no new name can be added
                // to it. A file that exists can still be written there, so the failure falls on
                // the list, as the row expects.
                writeFileBytes(files.store.scratchPath(), QByteArray());
                QVERIFY(QFile::setPermissions(files.dir.path(), QFile::ReadOwner | QFile::ExeOwner));
                // A process with root's rights passes over permission bits, and the writes would
                // then succeed.
                obey.emplace();
                QVERIFY2(obey->active(), "file permissions cannot be made to bind this process");
            }

            for (int action = 0; action < 3; ++action) {
                MaybeError error;
                if (action == 0)
                    error = sortList(files.store);
                else if (action == 1)
                    error = addRecord(files.store, makeRecord("Acts", 1, 1, "", ""));
                else
                    error = deleteRecord(files.store, 2);
                QVERIFY(error);
                QCOMPARE(error->fileName(), failedFile);
                QCOMPARE(error->folder(), QDir::toNativeSeparators(files.dir.path()));
                QVERIFY(!error->reason.isEmpty());
            }
        }

        // Without write permission on the folder its contents could not be removed when the test
        // ends.
        QFile::setPermissions(files.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(readFileBytes(files.store.listPath()), before);
        QCOMPARE(files.store.recordCount(), 5);
        const Expected<VerseRecord> last = files.store.read(5);
        QVERIFY(last);
        QCOMPARE(last->topic.trimmed(), QStringLiteral("Faith"));
        QCOMPARE(QDir(files.dir.path()).entryList(QDir::Files).filter(QStringLiteral("Pellan")),
                 QStringList{QStringLiteral("Pellan.Dat")});
    }

    // A rebuild asks whether it was cancelled between its steps, the last time with the
    // new list written and synced beside the old one. Whichever question is answered yes,
    // the rebuild ends cancelled, the list and its count are as they were, and no new file
    // is left beside it.
    void cancelledRebuildLeavesTheListAsItWas_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("cancelAtQuestion");
        const char *names[] = {"sort", "add", "delete"};
        for (int action = 0; action < 3; ++action) {
            for (int question = 1; question <= 3; ++question)
                QTest::addRow("%s, cancelled at question %d", names[action], question) << action << question;
        }
    }
    void cancelledRebuildLeavesTheListAsItWas()
    {
        QFETCH(int, action);
        QFETCH(int, cancelAtQuestion);
        ListFiles files;
        const QByteArray before = encodeRecords(fiveShortRecords());
        writeFileBytes(files.store.listPath(), before);
        files.open();

        int asked = 0;
        // Once reached, the answer stays yes. The count must then stop at cancelAtQuestion, which
        // shows that the rebuild asks nothing further after the first yes.
        const CancelQuestion cancelled = [&] { return ++asked >= cancelAtQuestion; };
        // Handed to the sort and the add, so the check of record 1 below also shows that a
        // cancelled rebuild drops the edit.
        const std::optional<RecordEdit> edit = RecordEdit{1, makeRecord("Edited", 1, 1, "", "Edited")};
        MaybeError error;
        if (action == 0)
            error = sortList(files.store, edit, cancelled);
        else if (action == 1)
            error = addRecord(files.store, makeRecord("Acts", 1, 1, "", ""), edit, cancelled);
        else
            error = deleteRecord(files.store, 2, cancelled);

        QVERIFY(error);
        QVERIFY2(error->wasCancelled(), qPrintable(error->message()));
        QCOMPARE(asked, cancelAtQuestion);
        QCOMPARE(readFileBytes(files.store.listPath()), before);
        QCOMPARE(files.store.recordCount(), 5);
        const Expected<VerseRecord> first = files.store.read(1);
        QVERIFY(first);
        QCOMPARE(*first, fiveShortRecords().constFirst());
        QCOMPARE(QDir(files.dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("Pellan")),
                 QStringList{QStringLiteral("Pellan.Dat")});
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestSortFile)
#include "test_sort_file.moc"

/*
 * Drives the record editor through its widgets and checks what an action left in the data file,
 * the grid, the fields and the recorded messages. A test writes a list of fixed-width records,
 * opens the editor from the calendar window, then clicks, types or pastes. All helpers work on one
 * shared fixture, rebuilt for each test row, so no list, message or window carries over. Records
 * count from 1 and share their numbers with the grid's rows, row 0 being blank; the number after
 * the last record is the entry slot, where a new entry is typed.
 */
#include "editor/editor.h"
#include "editor/verse_grid_model.h"
#include "support/app_fixture.h"
#include "support/editor_driver.h"
#include "support/recording_surface.h"
#include "support/record_fixture.h"
#include "support/write_faults.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtEndian>

#include <optional>

namespace {

// Repeats the six base records in order until the count is reached. Expected values across the
// tests lean on that order, such as row 2 being Psalms with topic Comfort, so a reordered base
// list breaks them.
QList<VerseRecord> records(int count)
{
    static const QList<VerseRecord> base = {
        makeRecord("Genesis", 1, 1, "In the beginning God created the heaven and the earth.", "Creation"),
        makeRecord("Psalms", 23, 1, "The LORD is my shepherd; I shall not want.", "Comfort"),
        makeRecord("John", 3, 16, "For God so loved the world.", "Love"),
        makeRecord("Romans", 8, 28, "All things work together for good.", "Hope"),
        makeRecord("Hebrews", 11, 1, "Now faith is the substance of things hoped for.", "Faith"),
        makeRecord("Proverbs", 3, 5, "Trust in the LORD with all thine heart.", "Anchor"),
    };
    QList<VerseRecord> list;
    for (int i = 0; i < count; ++i) {
        VerseRecord r = base.at(i % base.size());
        // From the seventh record on, the verse is 100 plus the zero-based index, which tells
        // repeats of a book apart: index 6 is Genesis 1:106 and index 304 is Hebrews 11:404. The
        // sum must fit 16 bits, so a count above 32668 would not do.
        if (i >= base.size())
            r.verse = static_cast<qint16>(100 + i);
        list.append(r);
    }
    return list;
}

// The book name carries the record's starting position: topics Love, Faith, hope become Book1,
// Book2, Book3. After a sort the order of the books tells which record went where, even among
// equal topics.
QList<VerseRecord> withTopics(const QStringList &topics)
{
    QList<VerseRecord> list;
    for (int i = 0; i < topics.size(); ++i)
        list.append(makeRecord(QStringLiteral("Book%1").arg(i + 1), i + 1, i + 1, "", topics.at(i)));
    return list;
}

} // namespace

// A method ending in _data fills a table, and Qt Test runs the method of the same name once per
// row. QFETCH finds a column by its name and type, so both must agree between the two methods.
class TestEditor : public QObject {
    Q_OBJECT

private:
    // Owns the windows that the helpers below reach into. They look a widget up on each call
    // instead of keeping a pointer, because an action such as Return unloads the editor and a kept
    // pointer would dangle.
    std::unique_ptr<AppFixture> m_app;

    Editor *editor() const { return m_app->window<Editor>(FormId::Editor); }
    EditorDriver driver() const { return EditorDriver{*m_app}; }
    QLineEdit *field(int index) const { return driver().field(index); }
    // The bytes from qPrintable live until the end of this call expression, which is long enough
    // for the click.
    void click(const QString &button) const { driver().click(qPrintable(button)); }
    QTableView *grid() const { return m_app->child<QTableView>(FormId::Editor, "Grid1"); }
    QString cell(int row, int column) const { return driver().cell(row, column); }
    void clickRow(int row) const { driver().clickRow(row); }
    void type(int index, const QString &text) const { driver().type(index, text); }
    // Replaces a field's text from the clipboard, the way texts the test keyboard cannot
    // type arrive.
    void paste(int index, const QString &text) const
    {
        QGuiApplication::clipboard()->setText(text);
        field(index)->setFocus();
        // With the whole text selected the paste replaces it; without the selection it would be
        // inserted at the cursor, beside the old text.
        field(index)->selectAll();
        QTest::keyClick(field(index), Qt::Key_V, Qt::ControlModifier);
    }
    // Goes by field index: 0 is the hidden field, then book, chapter, verse, text and topic. A
    // test that cares only for the visible ones drops the first with mid(1).
    QStringList fieldTexts() const
    {
        QStringList texts;
        for (int i = 0; i < 6; ++i)
            texts.append(field(i)->text());
        return texts;
    }
    // Reads the topics back from disk in file order, not from the editor, so it shows what was
    // really stored. The trim removes the blanks that pad a topic to its 50 bytes.
    QStringList fileTopics() const
    {
        QStringList topics;
        for (const VerseRecord &r : readRecords(m_app->dataPath()))
            topics.append(r.topic.trimmed());
        return topics;
    }
    // Starts at row 1 because row 0 is the blank row and holds no record. Asking for more rows
    // than there are records yields empty strings at the end, which the delete test uses to show
    // that a row is gone.
    QStringList gridTopics(int rows) const
    {
        QStringList topics;
        for (int row = 1; row <= rows; ++row)
            topics.append(cell(row, 4));
        return topics;
    }
    // Gives the prompts in the order they were shown. Comparing the whole list with one expected
    // prompt also proves that no second message followed.
    QStringList messages() const
    {
        QStringList prompts;
        for (const FakeHost::Message &m : m_app->host.messages)
            prompts.append(m.prompt);
        return prompts;
    }
    void open(const QList<VerseRecord> &list) { open(encodeRecords(list)); }
    // Reaches the editor the way a user does, through the calendar's button. The file has to be on
    // disk before the first window is shown, so that the program finds this list. The return type
    // stays void because QVERIFY leaves a failing function with a plain return. Taking raw bytes
    // lets a test store fields that the record helpers would not produce.
    void open(const QByteArray &list)
    {
        writeFileBytes(m_app->dataPath(), list);
        m_app->forms.show(FormId::Calendar);
        m_app->child<QPushButton>(FormId::Calendar, "GotoEdit")->click();
        QVERIFY(editor());
        // A widget has the keyboard focus only while its window is active, so the focus checks and
        // key clicks of the tests depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(editor()));
        // Drops whatever was shown while opening, so later message checks see only those of the
        // action under test.
        m_app->host.messages.clear();
    }
    static const QStringList kBlankEntry;

private slots:
    // Qt Test calls this before each test function and again before each row of a data table.
    void init() { m_app = std::make_unique<AppFixture>(); }
    // Destroys the old fixture before the next one is made. Without it the assignment in init
    // would build the new fixture while the old one still existed.
    void cleanup() { m_app.reset(); }

    // With five records the editor starts on number 6, which the store does not count. The entry
    // slot is a position of the fields only: the grid has no filled row for it.
    void opensOnTheEntrySlotBelowTheList()
    {
        open(records(5));

        QCOMPARE(editor()->currentRecordNo(), 6);
        QCOMPARE(m_app->store.recordCount(), 5);
        for (int column = 0; column < 5; ++column) {
            QCOMPARE(cell(0, column), QString());
            QCOMPARE(cell(6, column), QString());
        }
        QCOMPARE((QStringList{cell(1, 0), cell(1, 1), cell(1, 2), cell(1, 3), cell(1, 4)}),
                 (QStringList{"Genesis", "1", "1", "In the beginning God created the heaven and the earth.",
                              "Creation"}));
        QCOMPARE(cell(5, 0), QStringLiteral("Hebrews"));
        QCOMPARE(fieldTexts(), kBlankEntry);
        QVERIFY(field(Editor::BookField)->hasFocus());
        QVERIFY(!field(Editor::HiddenField)->isVisible());
        // The calendar is unloaded once the editor is open, and Return loads it again, as the test
        // of the typed entry shows.
        QVERIFY(!m_app->forms.isLoaded(FormId::Calendar));
        // The label is compared with one fixed time, so the test relies on the fixture to hold the
        // clock at 9:07.
        QCOMPARE(m_app->child<QLabel>(FormId::Editor, "Label2")->text(), QStringLiteral("9:07 AM"));
    }

    // Follows Qt's focus chain instead of sending Tab keys. The order it pins puts the topic,
    // Fieldboxes5, before the text, Fieldboxes4.
    void tabVisitsTheFieldsThenTheButtons()
    {
        open(records(2));
        QStringList visited;
        QWidget *at = field(Editor::BookField);
        for (int i = 0; i < 15; ++i) {
            visited.append(at->objectName());
            at = at->nextInFocusChain();
            // The chain also holds widgets that Tab passes over, such as labels, hidden fields and
            // disabled buttons. The loop ends because the visible fields in the same ring meet all
            // three conditions.
            while (!(at->focusPolicy() & Qt::TabFocus) || !at->isVisible() || !at->isEnabled())
                at = at->nextInFocusChain();
        }
        QCOMPARE(visited, (QStringList{"Fieldboxes1", "Fieldboxes2", "Fieldboxes3", "Fieldboxes5", "Fieldboxes4",
                                       "ExitButton", "AddRecord", "DeleteRecord", "Next", "Previous", "Print",
                                       "Sort_topic", "frmAbout", "Grid1", "Sort_Book"}));
    }

    void aFieldSelectsItsWholeTextOnFocus()
    {
        open(records(3));
        clickRow(2);
        QLineEdit *topic = field(Editor::TopicField);
        QCOMPARE(topic->text(), QStringLiteral("Comfort"));
        // QLineEdit selects its text by itself when focus comes from Tab or a shortcut. Another
        // reason rules that out, so the selection seen here is the field's own doing.
        topic->setFocus(Qt::OtherFocusReason);
        QCOMPARE(topic->selectedText(), QStringLiteral("Comfort"));
        QVERIFY(field(Editor::BookField)->selectedText().isEmpty());
        // A text wider than its field is selected with the cursor at its start, so the
        // field shows how the text begins.
        QLineEdit *text = field(Editor::TextField);
        text->setText(QString(300, u'x') + QStringLiteral(" end"));
        text->setFocus(Qt::OtherFocusReason);
        QCOMPARE(text->selectionStart(), 0);
        QCOMPARE(text->selectedText(), text->text());
        // A plain selectAll would leave the cursor at the end and scroll the field to the last
        // words. Position 0 with everything selected means the selection was made backwards.
        QCOMPARE(text->cursorPosition(), 0);
    }

    // Row -1 means that no row is clicked, which leaves the editor on the entry slot. An empty
    // button name means that the row click alone is the action.
    void moves_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("currentNo");
        QTest::addColumn<QString>("book");

        QTest::newRow("row 0 shows record 1") << 5 << 0 << "" << "" << 1 << "Genesis";
        QTest::newRow("Previous from the entry slot") << 5 << -1 << "Previous" << "" << 5 << "Hebrews";
        QTest::newRow("Previous on record 1") << 5 << 1 << "Previous" << "There are no records less than 1." << 1
                                              << "Genesis";
        QTest::newRow("Next on the last of 12") << 12 << 12 << "Next" << "There are no records greater than  12."
                                                << 12 << "Proverbs";
        // Next is refused on the last record but not on the entry slot behind it: from slot 6 of a
        // five-record list it goes on to 7, where the book is empty.
        QTest::newRow("Next from the entry slot") << 5 << -1 << "Next" << "" << 7 << "";
        QTest::newRow("Next in the middle") << 5 << 2 << "Next" << "" << 3 << "John";
    }
    void moves()
    {
        QFETCH(int, count);
        QFETCH(int, row);
        QFETCH(QString, button);
        QFETCH(QString, message);
        QFETCH(int, currentNo);
        QFETCH(QString, book);
        open(records(count));
        // Taken after opening, as the reference for the final comparison: moving about without an
        // edit must not alter a single byte of the file.
        const QByteArray before = readFileBytes(m_app->dataPath());

        if (row >= 0)
            clickRow(row);
        if (!button.isEmpty())
            click(button);

        QCOMPARE(messages(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty())
            QCOMPARE(m_app->host.messages.first().title, QStringLiteral("Orvane"));
        QCOMPARE(editor()->currentRecordNo(), currentNo);
        QCOMPARE(field(Editor::BookField)->text(), book);
        QVERIFY(field(Editor::BookField)->hasFocus());
        // A verse longer than its field shows from its start.
        QCOMPARE(field(Editor::TextField)->cursorPosition(), 0);
        QCOMPARE(readFileBytes(m_app->dataPath()), before);
    }

    // The typed entry goes into the file as record 6, while the count learned at opening stays 5
    // as long as the editor is open. Add is the action that makes an entry count; this test pins
    // what the other ways of leaving the slot do.
    void entryTypedIntoTheSlotIsWrittenButNotCounted_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Next") << "Next";
        QTest::newRow("Previous") << "Previous";
        QTest::newRow("Return") << "ExitButton";
    }
    void entryTypedIntoTheSlotIsWrittenButNotCounted()
    {
        QFETCH(QString, button);
        open(records(5));
        type(Editor::BookField, "Micah");
        type(Editor::ChapterField, "6");
        type(Editor::VerseField, "8");
        type(Editor::TopicField, "Justice");

        click(button);

        const QList<VerseRecord> file = readRecords(m_app->dataPath());
        QCOMPARE(file.size(), 6);
        // The text was left untouched and is stored empty, while the four typed fields arrive in
        // their places.
        QCOMPARE(file.at(5), makeRecord("Micah", 6, 8, "", "Justice"));
        if (button == u"ExitButton") {
            QVERIFY(m_app->forms.isLoaded(FormId::Calendar));
            QVERIFY(!m_app->forms.isLoaded(FormId::Editor));
            // Once the calendar is back the store counts six records, so the typed entry has
            // become part of the list.
            QCOMPARE(m_app->store.recordCount(), 6);
        } else {
            QCOMPARE(m_app->store.recordCount(), 5);
            // The grid was filled at opening and is not refreshed by Next or Previous, so row 6
            // still reads empty although the file now has a sixth record.
            QCOMPARE(cell(6, 0), QString());
        }
    }

    // Both ways lead from record 2 to record 3 and look the same on screen. They differ in the
    // file: Next stores the fields before it moves, a row click loads the clicked record over
    // them.
    void editIsLostByARowClickAndKeptByNext_data()
    {
        QTest::addColumn<bool>("next");
        QTest::addColumn<QString>("stored");
        QTest::newRow("row click loses it") << false << "Comfort";
        QTest::newRow("Next keeps it") << true << "Shepherd";
    }
    void editIsLostByARowClickAndKeptByNext()
    {
        QFETCH(bool, next);
        QFETCH(QString, stored);
        open(records(5));
        clickRow(2);
        type(Editor::TopicField, "Shepherd");

        if (next)
            click("Next");
        else
            clickRow(3);

        QCOMPARE(editor()->currentRecordNo(), 3);
        QCOMPARE(field(Editor::BookField)->text(), QStringLiteral("John"));
        QCOMPARE(readRecords(m_app->dataPath()).at(1).topic.trimmed(), stored);
    }

    // The book takes 15 bytes in the file. A longer text loses its end, and a shorter one is
    // padded with blanks: " Psalms" has 7 characters and is stored with 8 blanks behind it.
    void bookIsStoredAtItsWidthAndShownTrimmed_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("storedBook");
        QTest::addColumn<QString>("shown");
        QTest::newRow("18 characters are cut to 15") << "ABCDEFGHIJKLMNOPQR" << "ABCDEFGHIJKLMNO" << "ABCDEFGHIJKLMNO";
        QTest::newRow("a leading blank is a change, shown trimmed") << " Psalms" << " Psalms        "
                                                                   << "Psalms";
    }
    void bookIsStoredAtItsWidthAndShownTrimmed()
    {
        QFETCH(QString, typed);
        QFETCH(QString, storedBook);
        QFETCH(QString, shown);
        open(records(5));
        clickRow(2);
        type(Editor::BookField, typed);

        click("Next");
        // Next stores the record and moves to 3; Previous comes back to 2 and loads the fields
        // from the store, so the text compared below has been through the file.
        click("Previous");

        QCOMPARE(readRecords(m_app->dataPath()).at(1).book.text(), storedBook);
        QCOMPARE(field(Editor::BookField)->text(), shown);
        // The grid keeps the book it was filled with. The first row of the table proves this,
        // because its stored book differs from Psalms.
        QCOMPARE(cell(2, 0), QStringLiteral("Psalms"));
    }

    // Topics are compared by character code, so capitals come before small letters, digits before
    // capitals, and an empty topic before everything. Love, Faith, hope thus gives Faith, Love,
    // hope, which is Book2, Book1, Book3.
    void sortOrders_data()
    {
        QTest::addColumn<QStringList>("topics");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("presses");
        QTest::addColumn<QStringList>("books");

        QTest::newRow("Love, Faith, hope: small letters after capitals")
            << QStringList{"Love", "Faith", "hope"} << "Sort_topic" << 1 << QStringList{"Book2", "Book1", "Book3"};
        QTest::newRow("a blank topic first")
            << QStringList{"Zeal", "0 digits", "", "Anchor"} << "Sort_topic" << 1
            << QStringList{"Book3", "Book2", "Book4", "Book1"};
        QTest::newRow("ties come out last record first")
            << QStringList{"Same", "Other", "Same"} << "Sort_topic" << 1 << QStringList{"Book2", "Book3", "Book1"};
        // The first sort leaves Book2, Book3, Book1. The second again takes equal topics from the
        // last record to the first, so Book1 now precedes Book3: repeating a sort does not leave
        // the file as it was.
        QTest::newRow("ties flip back on a second sort")
            << QStringList{"Same", "Other", "Same"} << "Sort_topic" << 2 << QStringList{"Book2", "Book1", "Book3"};
        QTest::newRow("one record") << QStringList{"Only"} << "Sort_topic" << 1 << QStringList{"Book1"};
        QTest::newRow("by book") << QStringList{"c", "b", "a"} << "Sort_Book" << 1
                                 << QStringList{"Book1", "Book2", "Book3"};
    }
    void sortOrders()
    {
        QFETCH(QStringList, topics);
        QFETCH(QString, button);
        QFETCH(int, presses);
        QFETCH(QStringList, books);
        QList<VerseRecord> list = withTopics(topics);
        // The names from withTopics ascend already, so the list is turned round to give the book
        // sort something to do. Its topics c, b, a would put Book3 first if the topic were used by
        // mistake.
        if (button == u"Sort_Book")
            std::reverse(list.begin(), list.end());
        open(list);
        // The first press starts from a loaded record. It leaves the editor on the entry slot, so
        // a second press starts from there.
        clickRow(1);

        for (int i = 0; i < presses; ++i)
            click(button);

        QStringList fileBooks;
        for (const VerseRecord &r : readRecords(m_app->dataPath()))
            fileBooks.append(r.book.trimmed());
        QCOMPARE(fileBooks, books);
        QStringList rows;
        for (int row = 1; row <= books.size(); ++row)
            rows.append(cell(row, 0));
        QCOMPARE(rows, books);
        QCOMPARE(m_app->store.sortOrder(), button == u"Sort_Book" ? SortField::Book : SortField::Topic);
        // After sorting, the record numbers mean other records than before, so the editor goes
        // back to the entry slot with blank fields and shows none of the old ones.
        QCOMPARE(editor()->currentRecordNo(), int(books.size()) + 1);
        QCOMPARE(fieldTexts(), kBlankEntry);
        QVERIFY(m_app->host.messages.isEmpty());
    }

    // On a clicked row the sort stores the fields first: Comfort becomes Zion and moves from
    // second place in the file to last.
    void sortStoresTheEditOfAClickedRowAndDropsAnUncountedEntry()
    {
        open(records(5));
        clickRow(2);
        type(Editor::TopicField, "Zion");
        click("Sort_topic");
        QCOMPARE(fileTopics(), (QStringList{"Creation", "Faith", "Hope", "Love", "Zion"}));
        QCOMPARE(gridTopics(5), fileTopics());

        // The sort above left the editor on entry slot 6. What is typed there lies beyond the five
        // counted records, and the second sort neither stores nor includes it.
        type(Editor::TopicField, "Typed but never added");
        click("Sort_topic");
        QCOMPARE(fileTopics(), (QStringList{"Creation", "Faith", "Hope", "Love", "Zion"}));
    }

    // The sort works through Tmp.Tmp and writes over its start without cutting it shorter. A
    // scratch file left longer by earlier use must therefore not leak old records into the data
    // file.
    void sortLeavesTheSortedCopyInTheScratchFile()
    {
        QList<VerseRecord> old;
        for (int i = 0; i < 8; ++i)
            old.append(makeRecord("Old", i, i, "scratch", "zzz"));
        writeFileBytes(m_app->host.path("Tmp.Tmp"), encodeRecords(old) + QByteArray("tail"));
        open(records(5));

        click("Sort_topic");

        const QByteArray data = readFileBytes(m_app->dataPath());
        const QByteArray scratch = readFileBytes(m_app->host.path("Tmp.Tmp"));
        // Five records of 471 bytes give 2355. The eight old scratch records would give 3768, so
        // the size alone shows that none of them came across.
        QCOMPARE(data.size(), 5 * 471);
        QCOMPARE(scratch.left(data.size()), data);
        // Old records 6 to 8 and the four extra bytes stay in place behind the five sorted ones.
        QCOMPARE(scratch.mid(data.size()), encodeRecords(old.mid(5)) + QByteArray("tail"));
    }

    // Deleting John from the six leaves the rest sorted by topic, although they were not sorted
    // before: the rebuild after a delete sorts as well. The five remaining records put the entry
    // slot at 6.
    void deleteRebuildsWithoutTheRecord()
    {
        open(records(6));
        clickRow(3);
        click("DeleteRecord");

        QCOMPARE(fileTopics(), (QStringList{"Anchor", "Comfort", "Creation", "Faith", "Hope"}));
        QCOMPARE(gridTopics(6), (QStringList{"Anchor", "Comfort", "Creation", "Faith", "Hope", ""}));
        for (int column = 0; column < 5; ++column)
            QCOMPARE(cell(6, column), QString());
        QCOMPARE(m_app->store.recordCount(), 5);
        QCOMPARE(editor()->currentRecordNo(), 6);
        QCOMPARE(fieldTexts(), kBlankEntry);
        QVERIFY(m_app->host.messages.isEmpty());
    }

    // Without a loaded record the request is turned down with a hint, and the focus goes to the
    // grid, where the choice has to be made. The fields keep what was typed.
    void deleteWithNoVerseChosenSaysSoAndChangesNothing_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("nexts");
        QTest::newRow("on the entry slot") << 6 << 0;
        QTest::newRow("past the entry slot") << 6 << 2;
        QTest::newRow("two records, on the entry slot") << 2 << 0;
    }
    void deleteWithNoVerseChosenSaysSoAndChangesNothing()
    {
        QFETCH(int, count);
        QFETCH(int, nexts);
        open(records(count));
        const QByteArray before = readFileBytes(m_app->dataPath());
        // Pressed before anything is typed, because Next stores changed fields. From slot 7 of a
        // six-record list two presses lead to 9, which is count + 1 + nexts.
        for (int i = 0; i < nexts; ++i)
            click("Next");
        type(Editor::TopicField, "typed");
        const QStringList typed = fieldTexts();

        click("DeleteRecord");

        QCOMPARE(messages(), QStringList{"Click the verse you want to delete in the list above first."});
        QCOMPARE(m_app->host.messages.first().title, QStringLiteral("Orvane"));
        QCOMPARE(m_app->host.messages.first().buttons, MessageButtons::Ok);
        QCOMPARE(readFileBytes(m_app->dataPath()), before);
        QCOMPARE(editor()->currentRecordNo(), count + 1 + nexts);
        QCOMPARE(fieldTexts(), typed);
        QVERIFY(grid()->hasFocus());
        // The value is -1 as long as the program has not ended; ending it through the delete of
        // the only record gives 0.
        QCOMPARE(m_app->exitStatus, -1);
    }

    // The question comes whichever position the fields show: the editor opens on the entry
    // slot, and the list has only the one record to delete.
    void deletingTheOnlyRecordEndsTheProgram_data()
    {
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<bool>("fileKept");
        QTest::addColumn<int>("nexts");
        QTest::newRow("OK destroys the file") << MessageAnswer::Ok << false << -1;
        QTest::newRow("Cancel keeps it") << MessageAnswer::Cancel << true << -1;
        QTest::newRow("OK on the entry slot") << MessageAnswer::Ok << false << 0;
        QTest::newRow("Cancel past the entry slot") << MessageAnswer::Cancel << true << 2;
    }
    // A negative nexts stands for a click on row 1; zero or more presses Next that many times from
    // the entry slot.
    void deletingTheOnlyRecordEndsTheProgram()
    {
        QFETCH(MessageAnswer, answer);
        QFETCH(bool, fileKept);
        QFETCH(int, nexts);
        open(records(1));
        const QByteArray before = readFileBytes(m_app->dataPath());
        if (nexts < 0)
            clickRow(1);
        for (int i = 0; i < nexts; ++i)
            click("Next");
        // The click runs the whole delete, question included, before it returns, so the answer has
        // to be waiting beforehand.
        m_app->host.answers = {answer};

        click("DeleteRecord");

        QCOMPARE(m_app->host.messages.size(), 1);
        const FakeHost::Message &message = m_app->host.messages.first();
        QCOMPARE(message.prompt, QStringLiteral("This is the last record in the file.  Deleting it will DESTROY the "
                                                "whole file. Record Editor will also be closed. Choose OK to "
                                                "DESTROY file!"));
        QCOMPARE(message.buttons, MessageButtons::OkCancel);
        QCOMPARE(message.title, QStringLiteral("About to DELETE file!"));
        // The program ends with either answer. Cancel saves the file, not the session.
        QCOMPARE(m_app->exitStatus, 0);
        QCOMPARE(QFile::exists(m_app->dataPath()), fileKept);
        if (fileKept)
            QCOMPARE(readFileBytes(m_app->dataPath()), before);
    }

    // The untouched fields of the entry slot are stored as an empty record with zero numbers. The
    // empty topic sorts before the others, so the new record is the first in the file and not the
    // fourth.
    void addOnTheEntrySlotAppendsABlankRecordSortedFirst()
    {
        open(records(3));
        click("AddRecord");

        const QList<VerseRecord> file = readRecords(m_app->dataPath());
        QCOMPARE(file.size(), 4);
        QCOMPARE(file.first(), makeRecord("", 0, 0, "", ""));
        QCOMPARE(gridTopics(4), (QStringList{"", "Comfort", "Creation", "Love"}));
        QCOMPARE((QStringList{cell(1, 1), cell(1, 2)}), (QStringList{"0", "0"}));
        QCOMPARE(m_app->store.recordCount(), 4);
        QCOMPARE(editor()->currentRecordNo(), 5);
        QCOMPARE(fieldTexts(), kBlankEntry);
    }

    // A loaded verse is the usual start of its neighbour: the fields become a new entry and
    // the entry they were loaded from stays as stored, byte for byte.
    void addStartedFromAClickedRowKeepsThatEntry()
    {
        const QList<VerseRecord> before = records(3);
        open(before);
        clickRow(2);
        QCOMPARE(field(Editor::BookField)->text(), QStringLiteral("Psalms"));
        type(Editor::VerseField, "2");
        type(Editor::TextField, "He maketh me to lie down in green pastures.");
        click("AddRecord");

        const VerseRecord added = makeRecord("Psalms", 23, 2, "He maketh me to lie down in green pastures.", "Comfort");
        // Sorted by topic, the new entry first of the two of its topic.
        QCOMPARE(readRecords(m_app->dataPath()), (QList<VerseRecord>{added, before.at(1), before.at(0), before.at(2)}));
        QCOMPARE((QStringList{cell(2, 0), cell(2, 1), cell(2, 2)}), (QStringList{"Psalms", "23", "1"}));
        QCOMPARE(m_app->store.recordCount(), 4);
        QCOMPARE(fieldTexts(), kBlankEntry);
    }

    // Opening a file without records writes one blank record into it. The list is therefore never
    // empty in the editor, and the entry slot is number 2.
    void anEmptyListGetsItsFirstRecord()
    {
        open(QList<VerseRecord>());
        const QList<VerseRecord> file = readRecords(m_app->dataPath());
        QCOMPARE(file, (QList<VerseRecord>{makeRecord("", 0, 0, "", "")}));
        QCOMPARE(m_app->store.recordCount(), 1);
        QCOMPARE(editor()->currentRecordNo(), 2);
        QCOMPARE((QStringList{cell(1, 0), cell(1, 1), cell(1, 2)}), (QStringList{"", "0", "0"}));
        QCOMPARE(fieldTexts(), kBlankEntry);
        QVERIFY(field(Editor::BookField)->hasFocus());
    }

    // The grid is a list of rows: the arrows step a row, Home and End go to the first
    // (blank) row and the last record's row, scrolled into view, and Enter loads the row
    // the keys reached.
    void gridKeysMoveFromRowToRow_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("clickedRow");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("loaded");

        QTest::newRow("Down") << 6 << 3 << QList<int>{Qt::Key_Down} << 4 << 4;
        QTest::newRow("Up") << 6 << 3 << QList<int>{Qt::Key_Up} << 2 << 2;
        QTest::newRow("Home: the blank row, which loads the first") << 6 << 3 << QList<int>{Qt::Key_Home} << 0 << 1;
        QTest::newRow("End") << 6 << 3 << QList<int>{Qt::Key_End} << 6 << 6;
        QTest::newRow("End of a long list, then Up") << 60 << 2 << QList<int>{Qt::Key_End, Qt::Key_Up} << 59 << 59;
        QTest::newRow("End, then Home") << 60 << 5 << QList<int>{Qt::Key_End, Qt::Key_Home} << 0 << 1;
    }
    // The rows reached are checked through the model's current index, and the loaded record
    // through the fields. Row 0 has no record of its own, so Enter there loads record 1.
    void gridKeysMoveFromRowToRow()
    {
        QFETCH(int, count);
        QFETCH(int, clickedRow);
        QFETCH(QList<int>, keys);
        QFETCH(int, row);
        QFETCH(int, loaded);
        const QList<VerseRecord> list = records(count);
        open(list);
        clickRow(clickedRow);
        // A row click moves the focus to the book field, so the grid needs it back before it can
        // take the keys.
        grid()->setFocus(Qt::TabFocusReason);
        for (int key : keys)
            QTest::keyClick(grid(), Qt::Key(key));

        QCOMPARE(grid()->currentIndex().row(), row);
        // The whole row cell must lie within the visible part. For the list of 60 this fails if
        // the grid moves its current row without scrolling.
        QVERIFY(grid()->viewport()->rect().contains(grid()->visualRect(grid()->currentIndex())));
        QTest::keyClick(grid(), Qt::Key_Return);
        QCOMPARE(editor()->currentRecordNo(), loaded);
        // Record numbers start at 1 and list positions at 0. The verse is compared too because
        // books repeat: record 59 is Hebrews with verse 158, record 5 Hebrews with verse 1.
        const VerseRecord &shown = list.at(loaded - 1);
        QCOMPARE((QStringList{field(Editor::BookField)->text(), field(Editor::VerseField)->text()}),
                 (QStringList{shown.book.trimmed(), QString::number(shown.verse)}));
    }

    // A number out of range, or a character Windows-1252 has no byte for, refuses every
    // action that stores the fields: the user is told which field and why, the fields stay
    // as typed, and nothing is written.
    void fieldsThatCannotBeStoredRefuseTheAction_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        // What the field marks for the user to mend.
        QTest::addColumn<QString>("marked");
        const QString chapter = QStringLiteral("Chapter must be a whole number from -32768 to 32767.");
        const QString verse = QStringLiteral("Verse must be a whole number from -32768 to 32767.");
        // Builds the expected message from the field's name, the character and its code point. The
        // one arg call with three values fills all places in a single pass, so an inserted text is
        // never searched for further place marks.
        const auto cannot = [](const char *field, const QString &character, const char *code) {
            return QStringLiteral("%1 cannot be stored: the list keeps Western European letters and signs only, "
                                  "and \u201C%2\u201D (U+%3) is not one of them.")
                .arg(QLatin1String(field), character, QLatin1String(code));
        };
        const int book = Editor::BookField;
        const int text = Editor::TextField;
        const int topic = Editor::TopicField;
        QTest::newRow("letters, Next") << int(Editor::ChapterField) << "abc" << "Next" << chapter << "abc";
        QTest::newRow("trailing letter, Previous") << int(Editor::ChapterField) << "12a" << "Previous" << chapter
                                                   << "12a";
        QTest::newRow("exponent, Add") << int(Editor::VerseField) << "1e3" << "AddRecord" << verse << "1e3";
        QTest::newRow("too large, Sort Topic") << int(Editor::ChapterField) << "32768" << "Sort_topic" << chapter
                                               << "32768";
        // The value is rounded before the range is tested: 32767.5 goes half to even to 32768,
        // which is one too many for 16 bits.
        QTest::newRow("rounds out of range, Sort Book") << int(Editor::VerseField) << "32767.5" << "Sort_Book"
                                                        << verse << "32767.5";
        QTest::newRow("Return stays") << int(Editor::VerseField) << "x" << "ExitButton" << verse << "x";

        const QString omega = QString::fromUtf8("\u03A9");
        const QString pe = QString::fromUtf8("\u041F");
        const QString sun = QString::fromUtf8("\u65E5");
        const QString love = QString::fromUtf8("\u7231");
        const QString lambda = QString::fromUtf8("\u03BB");
        const QString smile = QString::fromUtf8("\U0001F600");
        QTest::newRow("Greek in the book, Next") << book << omega + "mega" << "Next" << cannot("Book", omega, "03A9")
                                                 << omega;
        QTest::newRow("Cyrillic in the book, Sort Book")
            << book << pe + QString::fromUtf8("\u0451tr") << "Sort_Book" << cannot("Book", pe, "041F") << pe;
        QTest::newRow("Chinese in the text, Previous") << text << sun + QString::fromUtf8("\u672C") << "Previous"
                                                       << cannot("Text", sun, "65E5") << sun;
        // The marked character is the first that has no byte, here the lambda after plain Latin
        // words, and not the start of the text or the whole of it.
        QTest::newRow("Greek after Latin letters in the text, Return")
            << text << "In the beginning was the " + lambda + QString::fromUtf8("\u03CC\u03B3\u03BF\u03C2")
            << "ExitButton" << cannot("Text", lambda, "03BB") << lambda;
        // This character takes two UTF-16 units in a QString. Marking a single unit would split
        // it, and the selection would not equal the expected text.
        QTest::newRow("emoji in the topic, Add") << topic << smile + " joy" << "AddRecord"
                                                 << cannot("Topic", smile, "1F600") << smile;
        QTest::newRow("Chinese in the topic, Sort Topic") << topic << love << "Sort_topic"
                                                          << cannot("Topic", love, "7231") << love;
    }
    void fieldsThatCannotBeStoredRefuseTheAction()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(QString, button);
        QFETCH(QString, message);
        QFETCH(QString, marked);
        open(records(4));
        const QByteArray before = readFileBytes(m_app->dataPath());
        const QByteArray scratchBefore = readFileBytes(m_app->host.path("Tmp.Tmp"));
        clickRow(2);
        // An edit in a second field shows that a refusal stores nothing at all, not even the
        // fields that are in order. In the topic rows the paste below replaces it.
        type(Editor::TopicField, "Changed");
        paste(index, text);
        // Moves the focus away from the pasted field, so that finding it there afterwards is the
        // editor's work. The texts are recorded after this, as they stand when the button is
        // pressed.
        field(Editor::BookField)->setFocus();
        const QStringList typed = fieldTexts();

        click(button);

        QCOMPARE(messages(), QStringList{message});
        QCOMPARE(m_app->host.messages.first().title, QStringLiteral("Orvane"));
        QCOMPARE(fieldTexts(), typed);
        QVERIFY(field(index)->hasFocus());
        QCOMPARE(field(index)->selectedText(), marked);
        QCOMPARE(editor()->currentRecordNo(), 2);
        QCOMPARE(readFileBytes(m_app->dataPath()), before);
        // The scratch file is unchanged as well, so the fields are tested before the sort or the
        // add begins its work.
        QCOMPARE(readFileBytes(m_app->host.path("Tmp.Tmp")), scratchBefore);
        QVERIFY(m_app->forms.isLoaded(FormId::Editor));
    }

    // An empty number is stored as 0 and blanks around it are ignored. Halves go to the even
    // neighbour, 2.5 to 2, and other fractions to the nearest number, -3.6 to -4.
    void numbersAreStoredByTheFieldRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("stored");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("blanks around") << "  12 " << 12;
        QTest::newRow("half to even") << "2.5" << 2;
        QTest::newRow("negative fraction") << "-3.6" << -4;
    }
    void numbersAreStoredByTheFieldRule()
    {
        QFETCH(QString, text);
        QFETCH(int, stored);
        open(records(4));
        clickRow(2);
        type(Editor::ChapterField, text);
        click("Next");
        QVERIFY(m_app->host.messages.isEmpty());
        QCOMPARE(int(readRecords(m_app->dataPath()).at(1).chapter), stored);
    }

    // Whatever is typed or pasted into a field, Next either stores it by the field's rule or
    // refuses with a message, keeping the list and the fields as they were and the focus in
    // the field to mend. A sign in front is part of the number rule, so "+7" is 7 just as
    // "-7" is -7; a fraction rounds, half to even; anything else is no number.
    void editFieldInput_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        // Pasted from the clipboard: the way such texts arrive, and the test keyboard
        // types ASCII alone.
        QTest::addColumn<bool>("paste");
        // The field's stored bytes in record 2; empty when the input is refused.
        QTest::addColumn<QByteArray>("stored");
        // Gives the two bytes a number takes in the file, low byte first: 7 is 07 00 and -32768 is
        // 00 80. The result for 0 is two zero bytes and not an empty array, so it does not count
        // as refused.
        const auto number = [](int value) {
            QByteArray bytes(2, '\0');
            qToLittleEndian<qint16>(static_cast<qint16>(value), bytes.data());
            return bytes;
        };
        const int chapter = Editor::ChapterField;
        const int verse = Editor::VerseField;
        const QString forty(40, u'9');

        QTest::newRow("letters") << chapter << "abc" << false << QByteArray();
        QTest::newRow("1e3") << verse << "1e3" << false << QByteArray();
        QTest::newRow("32768") << chapter << "32768" << false << QByteArray();
        QTest::newRow("-32769") << verse << "-32769" << false << QByteArray();
        QTest::newRow("-32768") << verse << "-32768" << false << number(-32768);
        QTest::newRow("2.5 rounds to even") << chapter << "2.5" << false << number(2);
        QTest::newRow("3.5 rounds to even") << chapter << "3.5" << false << number(4);
        QTest::newRow("+7") << verse << "+7" << false << number(7);
        QTest::newRow("blanks around") << chapter << " 12 " << false << number(12);
        QTest::newRow("empty") << verse << "" << false << number(0);
        QTest::newRow("0x10") << chapter << "0x10" << false << QByteArray();
        QTest::newRow("forty digits in the chapter") << chapter << forty << false << QByteArray();
        QTest::newRow("forty digits in the verse") << verse << forty << false << QByteArray();
        // Windows-1252 keeps the euro sign at byte 0x80, so it can be stored although Latin-1
        // lacks it.
        QTest::newRow("euro sign has a byte") << int(Editor::BookField) << QString::fromUtf8("\u20ACuro") << true
                                              << QByteArray("\x80uro           ");
        // The pair of carriage return and line feed becomes one blank, and so does either of them
        // alone in the row below. There the final return turns into a blank that merges with the
        // padding.
        QTest::newRow("a line break pasted into the topic is a blank")
            << int(Editor::TopicField) << "Faith\r\nand hope" << true << QByteArray("Faith and hope").leftJustified(50, ' ');
        QTest::newRow("line feeds pasted into the text are blanks")
            << int(Editor::TextField) << "Jesus\nwept.\r" << true << QByteArray("Jesus wept. ").leftJustified(400, ' ');
        QString long10k;
        for (int i = 0; i < 1000; ++i)
            long10k += QStringLiteral("abcdefghi ");
        // The text field takes all 10,000 characters, and the cut to 400 bytes happens when the
        // record is stored.
        QTest::newRow("10,000 characters pasted into the text")
            << int(Editor::TextField) << long10k << true << long10k.left(400).toLatin1();
    }
    void editFieldInput()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(bool, paste);
        QFETCH(QByteArray, stored);
        open(records(4));
        const QByteArray before = readFileBytes(m_app->dataPath());
        clickRow(2);
        if (paste) {
            this->paste(index, text);
            // The field holds the pasted text unaltered, line breaks included. Blanks take their
            // place on the way into the file.
            QCOMPARE(field(index)->text(), text);
        } else {
            type(index, text);
        }
        const QStringList typed = fieldTexts();

        click("Next");

        const QByteArray after = readFileBytes(m_app->dataPath());
        if (stored.isEmpty()) {
            // Two names are enough because the refused rows of this table all aim at the chapter
            // or the verse.
            const QString name = index == Editor::ChapterField ? QStringLiteral("Chapter") : QStringLiteral("Verse");
            QCOMPARE(messages(), QStringList{name + QStringLiteral(" must be a whole number from -32768 to 32767.")});
            QCOMPARE(m_app->host.messages.first().title, QStringLiteral("Orvane"));
            QCOMPARE(after, before);
            QCOMPARE(fieldTexts(), typed);
            QVERIFY(field(index)->hasFocus());
            QCOMPARE(editor()->currentRecordNo(), 2);
            return;
        }
        // Start of each field within a record of 471 bytes, by field index: the hidden field takes
        // 2 bytes, the book 15, chapter and verse 2 each, the text 400 and the topic 50.
        static constexpr int kOffsets[] = {0, 2, 17, 19, 21, 421};
        // Record 2 starts at byte 471, after one whole record. The verse of record 2 is thus at
        // 490 and its topic at 892.
        const int at = 471 + kOffsets[index];
        QVERIFY(m_app->host.messages.isEmpty());
        QCOMPARE(after.mid(at, stored.size()), stored);
        // Only that field changed.
        QCOMPARE(after.left(at) + after.mid(at + stored.size()), before.left(at) + before.mid(at + stored.size()));
        QCOMPARE(editor()->currentRecordNo(), 3);
        QVERIFY(field(Editor::BookField)->hasFocus());
    }

    // The fields show a text trimmed and up to a NUL byte. Storing the record after a change
    // elsewhere must keep such a field's stored bytes, not the part that was shown.
    void untouchedFieldsKeepTheirStoredBytes_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("retypeBook");
        QTest::newRow("topic changed") << int(Editor::TopicField) << "Changed"
                                       << QByteArray("Changed").leftJustified(50, ' ') << false;
        QTest::newRow("book typed again as shown, chapter changed")
            << int(Editor::ChapterField) << "7" << QByteArray("\x07\x00", 2) << true;
    }
    // Puts bytes into record 2 that the fields cannot show in full, changes one field and expects
    // the rest of the file to stay the same. Typing the book again as it was shown counts as no
    // change, so its bytes behind the NUL survive.
    void untouchedFieldsKeepTheirStoredBytes()
    {
        QFETCH(int, index);
        QFETCH(QString, typed);
        QFETCH(QByteArray, stored);
        QFETCH(bool, retypeBook);
        static constexpr int kOffsets[] = {0, 2, 17, 19, 21, 421};
        QByteArray list = encodeRecords(records(3));
        // Writes over as many bytes as it is given. The padded values below have the exact width
        // of their fields, so nothing behind them moves.
        const auto put = [&list](int field, const QByteArray &bytes) {
            list.replace(471 + kOffsets[field], bytes.size(), bytes);
        };
        // The length is given because the literal would otherwise end at its NUL: five bytes here,
        // sixteen for the text below.
        put(Editor::BookField, QByteArray("Jo\0hn", 5).leftJustified(15, ' '));
        put(Editor::TextField, QByteArray("For God\0so loved", 16).leftJustified(400, ' '));
        put(Editor::TopicField, QByteArray(" Love").leftJustified(50, ' '));
        open(list);
        clickRow(2);
        QCOMPARE(fieldTexts().mid(1), (QStringList{"Jo", "23", "1", "For God", "Love"}));
        if (retypeBook)
            type(Editor::BookField, "Jo");
        type(index, typed);

        click("Next");

        QVERIFY(m_app->host.messages.isEmpty());
        QByteArray expected = list;
        expected.replace(471 + kOffsets[index], stored.size(), stored);
        QCOMPARE(readFileBytes(m_app->dataPath()), expected);
    }

    void failedWritesAreReportedAndLoseNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("failedFile");
        QTest::newRow("Sort Topic, scratch name taken") << "Sort_topic" << 2 << "folder" << "Tmp.Tmp";
        QTest::newRow("Add, scratch name taken") << "AddRecord" << -1 << "folder" << "Tmp.Tmp";
        QTest::newRow("Delete, scratch name taken") << "DeleteRecord" << 2 << "folder" << "Tmp.Tmp";
        QTest::newRow("Sort Book, full disk") << "Sort_Book" << 2 << "limit" << "Tmp.Tmp";
        // Next writes one record straight into the data file. Record 4 starts at byte 1413,
        // exactly where the limit of three records lies, so its write fails; record 2 would still
        // fit.
        QTest::newRow("Next, full disk") << "Next" << 4 << "limit" << "Pellan.Dat";
    }
    void failedWritesAreReportedAndLoseNothing()
    {
        QFETCH(QString, button);
        QFETCH(int, row);
        QFETCH(QString, obstacle);
        QFETCH(QString, failedFile);
        open(records(5));
        const QByteArray before = readFileBytes(m_app->dataPath());
        if (row >= 0)
            clickRow(row);
        type(Editor::TopicField, "Edited");
        const QStringList typed = fieldTexts();

        {
            std::optional<FileSizeLimit> limit;
            if (obstacle == u"folder") {
                // A folder of that name keeps the program from opening Tmp.Tmp as a file, so the
                // failure comes before any byte is written.
                QVERIFY(QDir(m_app->host.programFolder()).mkdir(QStringLiteral("Tmp.Tmp")));
            } else {
                // Allows files of 1413 bytes. A sorted copy of five records needs 2355 and breaks
                // off part of the way, which must not harm the data file.
                limit.emplace(3 * 471);
                QVERIFY2(limit->active(), "the file-size limit cannot be set");
            }
            // Runs inside the inner scope, so the limit object is gone before the checks and the
            // second attempt.
            click(button);
        }

        QCOMPARE(m_app->host.messages.size(), 1);
        const QString prompt = m_app->host.messages.first().prompt;
        QVERIFY2(prompt.contains(QStringLiteral("\u201C%1\u201D").arg(failedFile)), qPrintable(prompt));
        // The message names the folder too, written with the platform's own separators.
        QVERIFY2(prompt.contains(QDir::toNativeSeparators(m_app->host.programFolder())), qPrintable(prompt));
        QCOMPARE(m_app->host.messages.first().title, QStringLiteral("Orvane"));
        QCOMPARE(readFileBytes(m_app->dataPath()), before);
        QCOMPARE(m_app->store.recordCount(), 5);
        QCOMPARE(fieldTexts(), typed);
        QVERIFY(m_app->forms.isLoaded(FormId::Editor));
        QCOMPARE(m_app->exitStatus, -1);

        // Once the obstacle is gone the same action goes through.
        QDir(m_app->host.programFolder()).rmdir(QStringLiteral("Tmp.Tmp"));
        m_app->host.messages.clear();
        // The fields and the current record were kept, so the same click needs no new typing and
        // must end without a message.
        click(button);
        QVERIFY(m_app->host.messages.isEmpty());
    }

    // Print takes the records from the store and leaves a pending edit alone: the old topic is on
    // page 1, the typed one on no page, which pageOf reports as 0. Neither the file nor the field
    // changes.
    void printPrintsTheStoredListAndKeepsTheFields()
    {
        open(records(3));
        clickRow(2);
        type(5, QStringLiteral("Typed, not stored"));
        const QByteArray before = readFileBytes(m_app->dataPath());

        click("Print");

        QCOMPARE(m_app->host.printJobs.size(), 1);
        const PrintRecording &job = *m_app->host.printJobs.first();
        QVERIFY(job.finished);
        QVERIFY(job.pageOf(QStringLiteral("Favorite Morningquill")) == 1);
        QVERIFY(job.pageOf(records(3).at(1).topic.text()) == 1);
        QCOMPARE(job.pageOf(QStringLiteral("Typed, not stored")), 0);
        QCOMPARE(readFileBytes(m_app->dataPath()), before);
        QCOMPARE(field(5)->text(), QStringLiteral("Typed, not stored"));
        // Back at 0, so the busy state set for printing has been lifted again.
        QCOMPARE(m_app->host.screenBusy, 0);
    }

    // Row 0 and one row per record, however long the list, and no empty rows below it.
    void gridHoldsRowZeroAndEveryRecord()
    {
        open(records(305));
        // Stays attached to the model until the end of the test and reports broken model rules as
        // test failures. It has to exist before the clicks, since the add and the delete are what
        // change the rows.
        QAbstractItemModelTester tester(editor()->gridModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(grid()->model()->rowCount(), 306);
        QCOMPARE(cell(305, 2), QStringLiteral("404"));

        click("AddRecord");
        // The 306 records and row 0 make 307 rows. The blank record sorts to row 1 and pushes the
        // last topic, Love, to row 306.
        QCOMPARE(grid()->model()->rowCount(), 307);
        QCOMPARE(cell(1, 4), QString());
        QCOMPARE(cell(306, 4), QStringLiteral("Love"));

        clickRow(306);
        QCOMPARE(editor()->currentRecordNo(), 306);
        click("DeleteRecord");
        QCOMPARE(m_app->store.recordCount(), 305);
        QCOMPARE(grid()->model()->rowCount(), 306);
        // The delete takes away the last row, so 306 now lies past the end and reads empty. Row
        // 305 is another Love record, because the repeated base list holds 51 of them.
        QCOMPARE(cell(306, 4), QString());
        QCOMPARE(cell(305, 4), QStringLiteral("Love"));
    }
};

// The fields of the entry slot by index. The hidden field, the chapter and the verse show 0, the
// book, the text and the topic are empty. Actions that return to the slot are compared with this.
const QStringList TestEditor::kBlankEntry = {"0", "", "0", "0", "", ""};

QTEST_MAIN(TestEditor)
#include "test_editor.moc"

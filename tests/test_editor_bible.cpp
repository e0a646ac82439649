/*
 * Runs the editor's real widgets against an in-memory set of Bibles and checks when a blank verse
 * text gets filled, from which Bible, and what reaches the data file. Each test starts with a new
 * fake library and a new app built on it; open() then writes a one-record list and brings up the
 * editor. A fill starts when the focus enters the text field, which typeReferenceAndTab() brings
 * about, or from the context menu, which withFillMenu() operates. The Bible chosen in the menu
 * outlives an editor, so the settings are cleared before each test.
 */
#include "bible/bible_choice.h"
#include "bible/bible_library.h"
#include "editor/editor.h"
#include "support/app_fixture.h"
#include "support/editor_driver.h"
#include "support/record_fixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <map>
#include <tuple>

namespace {

// Installed Bibles as a test sets them up: a list, and the verses each one holds.
class FakeBibleLibrary final : public BibleLibrary {
public:
    QList<BibleInfo> bibles() override
    {
        // Asking for the list counts as well as asking for a verse, so a count of zero means the
        // library was not touched at all.
        ++lookups;
        return installed;
    }
    std::optional<QString> verseText(const QString &bibleName, const QString &book, int chapter, int verse) override
    {
        ++lookups;
        // All four parts must match exactly: "Johnny" 3:16 finds nothing though "John" 3:16 is
        // there. A miss is nullopt, which is distinct from a verse with empty text.
        const auto found = verses.find({bibleName, book, chapter, verse});
        if (found == verses.end())
            return std::nullopt;
        return found->second;
    }

    QList<BibleInfo> installed;
    std::map<std::tuple<QString, QString, int, int>, QString> verses;
    int lookups = 0;
};

const BibleInfo kWeb{"engWEB2015eb", "World English Bible", "WEB", "en"};
const BibleInfo kKjv{"engKJV2006eb", "King James Version", "KJV", "en"};
const BibleInfo kSpanish{"spaRV1909eb", "Reina Valera 1909", "RV1909", "es"};
// The three texts of the same verse differ in wording, so the text in the field tells which Bible
// it came from.
const QString kKjvJohn = QStringLiteral("For God so loved the world, that he gave his only begotten Son.");
const QString kWebJohn = QStringLiteral("For God so loved the world, that he gave his one and only Son.");
const QString kSpanishJohn = QStringLiteral("Porque de tal manera amó Dios al mundo.");

} // namespace

class TestEditorBible : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_settings;
    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<FakeBibleLibrary> m_bibles;

    // Made anew on each call, so it refers to the current fixture even after a test has replaced
    // m_app.
    EditorDriver driver() const { return EditorDriver{*m_app}; }
    QLineEdit *field(int index) const { return driver().field(index); }
    QLineEdit *textField() const { return field(Editor::TextField); }

    void open()
    {
        const VerseRecord genesis = makeRecord("Genesis", 1, 1, "In the beginning.", "Creation");
        // The file has to be in place before the editor opens, since the editor reads its list
        // while loading.
        writeFileBytes(m_app->dataPath(), encodeRecords({genesis}));
        driver().open();
    }
    // Book, Chapter, Verse and Topic typed, then Tab from the topic to the verse text, as
    // the user goes through the fields.
    void typeReferenceAndTab(const QString &book, const QString &chapter, const QString &verse)
    {
        driver().type(Editor::BookField, book);
        driver().type(Editor::ChapterField, chapter);
        driver().type(Editor::VerseField, verse);
        driver().type(Editor::TopicField, QStringLiteral("Love"));
        QTest::keyClick(field(Editor::TopicField), Qt::Key_Tab);
        // A failed check here leaves this helper only; the calling test runs on to its own checks.
        QVERIFY(textField()->hasFocus());
    }
    // Opens the text field's context menu from the keyboard and hands its "Fill in from"
    // submenu to `use` while it is up.
    void withFillMenu(const std::function<void(QMenu *top, QMenu *fillFrom)> &use)
    {
        bool seen = false;
        // The menu runs its own event loop inside sendEvent() below, so the work on it must be
        // queued beforehand. The zero timer fires within that loop, while the menu is up.
        QTimer::singleShot(0, this, [&] {
            auto *top = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QMenu *fillFrom = top ? top->findChild<QMenu *>(QStringLiteral("FillInFrom")) : nullptr;
            seen = top != nullptr;
            // Called even when a pointer is null, so the callback has to check. A QVERIFY failing
            // in it returns from the callback alone, and the menu is still closed afterwards.
            use(top, fillFrom);
            // Closing the menu ends its event loop; without this sendEvent() would not return.
            if (top)
                top->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), textField()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(textField(), &event);
        QVERIFY(seen);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        // setPath() affects only QSettings objects made after it, so it comes before init() makes
        // one. On Unix it moves the user's native settings into the temporary folder, and the
        // clearing in init() leaves the real ones alone.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    }
    void init()
    {
        QSettings(QStringLiteral("Morningquill"), QStringLiteral("Morningquill")).clear();
        m_bibles = std::make_unique<FakeBibleLibrary>();
        // The King James Version stands second, so the default fill the tests expect cannot come
        // from just taking the first entry.
        m_bibles->installed = {kWeb, kKjv, kSpanish};
        m_bibles->verses = {{{kKjv.name, "John", 3, 16}, kKjvJohn},
                            {{kWeb.name, "John", 3, 16}, kWebJohn},
                            {{kSpanish.name, "John", 3, 16}, kSpanishJohn}};
        m_app = std::make_unique<AppFixture>(m_bibles.get());
    }
    void cleanup()
    {
        // The app was given a plain pointer to the library, so it goes first. Left to the
        // destructor, the members would go in reverse order of declaration, the library before the
        // app.
        m_app.reset();
        m_bibles.reset();
    }

    // The Bibles take tens of megabytes once loaded, so an editor that is only used to
    // sort, add or delete never loads them: they load at the first fill.
    void theBiblesLoadOnlyForAFill()
    {
        open();
        driver().clickRow(1);
        driver().click("Sort_Book");
        driver().click("AddRecord");
        driver().clickRow(2);
        driver().click("Next");
        driver().click("Previous");
        // Add has made the list two records long, so this leaves one. With a single record, Delete
        // would ask about destroying the whole file instead.
        driver().click("DeleteRecord");
        driver().click("Sort_topic");
        QCOMPARE(readRecords(m_app->dataPath()).size(), 1);
        QCOMPARE(m_bibles->lookups, 0);

        // The count does count: the first fill asks.
        typeReferenceAndTab(QStringLiteral("John"), QStringLiteral("3"), QStringLiteral("16"));
        QCOMPARE(textField()->text(), kKjvJohn);
        QVERIFY(m_bibles->lookups > 0);
    }

    void focusFillsTheBlankVerseTextSelectedAndWritesNothingUntilAdd()
    {
        open();
        const QByteArray before = driver().data();
        typeReferenceAndTab(QStringLiteral("John"), QStringLiteral("3"), QStringLiteral("16"));
        QCOMPARE(textField()->text(), kKjvJohn);
        QCOMPARE(textField()->selectedText(), kKjvJohn);
        // Everything selected with the cursor at 0 means the selection runs backwards from the
        // end, so a long verse shows its beginning. selectAll() would leave the cursor at the end.
        QCOMPARE(textField()->cursorPosition(), 0);
        QVERIFY(textField()->toolTip().isEmpty());
        QCOMPARE(driver().data(), before);

        // Tab keeps the text.
        QTest::keyClick(textField(), Qt::Key_Tab);
        QVERIFY(!textField()->hasFocus());
        QCOMPARE(textField()->text(), kKjvJohn);
        QCOMPARE(driver().data(), before);

        driver().click("AddRecord");
        const QList<VerseRecord> stored = readRecords(m_app->dataPath());
        QCOMPARE(stored.size(), 2);
        // Adding sorts the list, by topic unless a sort by book was asked for: "Creation" comes
        // before "Love", so the new record is last. The stored texts are padded to a fixed width,
        // hence trimmed().
        QCOMPARE(stored.last().book.trimmed(), QStringLiteral("John"));
        QCOMPARE(stored.last().chapter, 3);
        QCOMPARE(stored.last().verse, 16);
        QCOMPARE(stored.last().text.trimmed(), kKjvJohn);
        QCOMPARE(stored.last().topic.trimmed(), QStringLiteral("Love"));
        QVERIFY(m_app->host.messages.isEmpty());
    }

    void typingReplacesTheFilledText()
    {
        open();
        typeReferenceAndTab(QStringLiteral("John"), QStringLiteral("3"), QStringLiteral("16"));
        QTest::keyClicks(textField(), QStringLiteral("Mine"));
        QCOMPARE(textField()->text(), QStringLiteral("Mine"));
    }

    void nothingHappensWithoutAVerseToFill_data()
    {
        QTest::addColumn<QString>("book");
        QTest::addColumn<QString>("typedText");
        QTest::addColumn<bool>("library");
        QTest::addColumn<QList<BibleInfo>>("installed");
        QTest::addColumn<QString>("expected");
        const QList<BibleInfo> all = {kWeb, kKjv, kSpanish};
        QTest::newRow("text typed") << "John" << "Mine" << true << all << "Mine";
        // Three blanks count as an empty field and are replaced, unlike "Mine" in the row above.
        QTest::newRow("blanks only fill") << "John" << "   " << true << all << kKjvJohn;
        QTest::newRow("no such verse") << "Johnny" << "" << true << all << "";
        QTest::newRow("no Bible installed") << "John" << "" << true << QList<BibleInfo>() << "";
        QTest::newRow("no library") << "John" << "" << false << all << "";
    }
    void nothingHappensWithoutAVerseToFill()
    {
        QFETCH(QString, book);
        QFETCH(QString, typedText);
        QFETCH(bool, library);
        QFETCH(QList<BibleInfo>, installed);
        QFETCH(QString, expected);
        m_bibles->installed = installed;
        if (!library)
            m_app = std::make_unique<AppFixture>(nullptr);
        open();
        // Set without moving the focus, so the text is already there when Tab arrives and the fill
        // has to decide about it.
        if (!typedText.isEmpty())
            textField()->setText(typedText);
        typeReferenceAndTab(book, QStringLiteral("3"), QStringLiteral("16"));
        QCOMPARE(textField()->text(), expected);
        QVERIFY(m_app->host.messages.isEmpty());
    }

    void aVerseLongerThanARecordFillsWholeAndSaysSo()
    {
        // The phrase has 36 characters, so 15 copies make 540, or 539 without the last blank.
        const QString verse = QStringLiteral("Then were the king’s scribes called ").repeated(15).trimmed();
        QVERIFY(verse.size() > 400);
        m_bibles->verses[{kKjv.name, "Esther", 8, 9}] = verse;
        open();
        typeReferenceAndTab(QStringLiteral("Esther"), QStringLiteral("8"), QStringLiteral("9"));
        QCOMPARE(textField()->text(), verse);
        QVERIFY(textField()->toolTip().contains(QStringLiteral("first 400 characters")));
        driver().click("AddRecord");
        // Eleven copies take 396 characters, so the cut at 400 falls right after the next "Then".
        // The curly apostrophe is one byte in Windows-1252, so characters and stored bytes agree.
        QCOMPARE(readRecords(m_app->dataPath()).last().text.text(), verse.left(400));
        // A short text takes the remark away again.
        driver().type(Editor::TextField, QStringLiteral("Short"));
        QVERIFY(textField()->toolTip().isEmpty());
    }

    void theContextMenuFillsFromTheChosenBibleAndKeepsTheChoice()
    {
        open();
        typeReferenceAndTab(QStringLiteral("John"), QStringLiteral("3"), QStringLiteral("16"));
        QCOMPARE(textField()->text(), kKjvJohn);

        withFillMenu([&](QMenu *, QMenu *fillFrom) {
            QVERIFY(fillFrom);
            QCOMPARE(fillFrom->title(), QStringLiteral("Fill in from"));
            QStringList titles, checked;
            for (QAction *action : fillFrom->actions()) {
                titles.append(action->text());
                if (action->isChecked())
                    checked.append(action->text());
            }
            QCOMPARE(titles, (QStringList{kWeb.description, kKjv.description, kSpanish.description}));
            QCOMPARE(checked, QStringList{kKjv.description});
            // Index 2 is the Spanish Bible, as the menu keeps the library's order. trigger() does
            // not close the menu; withFillMenu() does.
            fillFrom->actions().at(2)->trigger();
        });
        // The text the user had is replaced at once, and nothing is stored yet.
        QCOMPARE(textField()->text(), kSpanishJohn);
        QCOMPARE(readRecords(m_app->dataPath()).size(), 1);
        QCOMPARE(chosenBible(m_bibles->installed), kSpanish.name);

        // The next fill, in a new editor, comes from the choice, which the menu shows.
        m_app.reset();
        // Settings are cleared in init() and not here, so the new app finds the choice made
        // through the old one.
        m_app = std::make_unique<AppFixture>(m_bibles.get());
        open();
        typeReferenceAndTab(QStringLiteral("John"), QStringLiteral("3"), QStringLiteral("16"));
        QCOMPARE(textField()->text(), kSpanishJohn);
        withFillMenu([&](QMenu *, QMenu *fillFrom) {
            QVERIFY(fillFrom);
            QVERIFY(fillFrom->actions().at(2)->isChecked());
        });
    }

    void theContextMenuHasNoBiblesWhenNoneIsInstalled()
    {
        m_bibles->installed.clear();
        open();
        withFillMenu([&](QMenu *top, QMenu *fillFrom) {
            QVERIFY(top);
            // With no Bible to offer, the submenu is left out rather than shown empty, while the
            // menu's other actions remain.
            QVERIFY(!fillFrom);
            QVERIFY(!top->actions().isEmpty());
        });
    }
};

QTEST_MAIN(TestEditorBible)
#include "test_editor_bible.moc"

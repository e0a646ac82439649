/*
 * Checks the path from a Bible module on disk to the text a reader sees: cleaning of rendered
 * text, verse lookup, the list of installed Bibles, the same answers through the loadable module,
 * and the choice of a default Bible. Most lookups share one library opened on the system's own
 * modules, so the King James module must be installed for them to pass. Settings are redirected to
 * a temporary folder before the first test runs, because the choice tests clear and write them. A
 * missing verse or Bible is expected as an empty optional, not as an empty text.
 */
#include "bible/bible_choice.h"
#include "app/module_bibles.h"
#include "bible/sword_library.h"
#include "bible/verse_text.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Lets a failed QCOMPARE print both optionals. QtTest frees the returned array itself, so it must
// come from new[], which is why the fixed word goes through qstrdup. The specialization has to
// stand before the first comparison that uses it.
template <>
char *QTest::toString(const std::optional<QString> &text)
{
    return text ? QTest::toString(*text) : qstrdup("nothing");
}

namespace {

const QString kKingJames = QStringLiteral("engKJV2006eb");

// Gives the empty result the full optional type. QCOMPARE and the data columns need that exact
// type, which a bare std::nullopt does not have.
std::optional<QString> none()
{
    return std::nullopt;
}

// Derives the description from the name: bible("engWEB2015eb", "WEB", "en") is described as
// "engWEB2015eb Bible". The arguments are read as Latin-1.
BibleInfo bible(const char *name, const char *abbreviation, const char *language)
{
    return BibleInfo{QLatin1String(name), QLatin1String(name) + QLatin1String(" Bible"), QLatin1String(abbreviation),
                     QLatin1String(language)};
}

} // namespace

class TestBible : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_settings;
    // One library for the whole run, loaded once, as the program keeps it.
    SwordLibrary m_system;

private slots:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        // QSettings objects made after this call use the temporary folder. Without it the clear()
        // in the choice test would wipe the settings of whoever runs the tests.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    }

    // U+E000 stands where a note was in the rendered text. It turns into a blank where two words
    // would run together, and vanishes before punctuation, after an opening quote or beside a
    // blank that is already there.
    void readerText_data()
    {
        QTest::addColumn<QString>("rendered");
        QTest::addColumn<std::optional<QString>>("expected");
        // Taking the expectation as an optional lets a row pass either a string or none(); both
        // then reach the column in its declared type.
        auto row = [](const char *name, const QString &rendered, std::optional<QString> expected) {
            QTest::newRow(name) << rendered << expected;
        };
        row("paragraph mark", QStringLiteral("¶ For God so loved"), QStringLiteral("For God so loved"));
        row("white space", QStringLiteral("  The LORD\u00A0is\tmy\n\nshepherd  \n"),
            QStringLiteral("The LORD is my shepherd"));
        // The blank before a dropped tag goes with it, so the comma closes up to "Jesucristo". For
        // the w element the tags go and the word inside stays.
        row("markup and Strong's numbers", QStringLiteral("de Jesucristo <G5547>, que <w lemma=\"x\">Dios</w>"),
            QStringLiteral("de Jesucristo, que Dios"));
        row("note between words", QStringLiteral("God\uE000created"), QStringLiteral("God created"));
        row("note before punctuation", QStringLiteral("earth\uE000."), QStringLiteral("earth."));
        row("note after a comma", QStringLiteral("conceived,\uE000and"), QStringLiteral("conceived, and"));
        row("note after an opening quote", QStringLiteral("“\uE000God"), QStringLiteral("“God"));
        row("note after a blank", QStringLiteral("earth \uE000\uE000and"), QStringLiteral("earth and"));
        row("typographic marks kept", QStringLiteral("“Solomon’s” — … ‘x’"),
            QStringLiteral("“Solomon’s” — … ‘x’"));
        row("accents Windows-1252 holds", QStringLiteral("á Él ñ ü"), QStringLiteral("á Él ñ ü"));
        // None of these characters is in Windows-1252, so each is replaced by its nearest form
        // there: the ligature by two letters, accented letters by their base letter, the hyphen
        // and minus signs by "-".
        row("plain forms", QStringLiteral("ﬁre Āmen ŏ x‐y a−b ʼ ―"), QStringLiteral("fire Amen o x-y a-b ’ —"));
        row("invisible characters dropped", QStringLiteral("a\u200Bb\uFEFF"), QStringLiteral("ab"));
        // One character without a plain form rejects the whole text, although the English words
        // before it could be kept.
        row("no plain form", QStringLiteral("The word “אֱלֹהִים”"), none());
        row("Greek", QStringLiteral("λόγος"), none());
        row("empty", QString(), none());
        // Once the mark, the note and the blanks are gone nothing is left, and that counts as no
        // text, just as empty input does.
        row("marks alone", QStringLiteral(" ¶ \uE000 "), none());
    }
    void readerText()
    {
        QFETCH(QString, rendered);
        QFETCH(std::optional<QString>, expected);
        // The leading :: is needed because this slot has the same name as the function under test
        // and hides it.
        QCOMPARE(::readerText(rendered), expected);
    }

    void kingJamesVerses_data()
    {
        QTest::addColumn<QString>("book");
        QTest::addColumn<int>("chapter");
        QTest::addColumn<int>("verse");
        QTest::addColumn<std::optional<QString>>("expected");
        const QString john316 = QStringLiteral(
            "For God so loved the world, that he gave his only begotten Son, that whosoever believeth in him "
            "should not perish, but have everlasting life.");
        const QString firstJohn = QStringLiteral("That which was from the beginning, which we have heard, which we "
                                                 "have seen with our eyes, which we have looked upon, and our hands "
                                                 "have handled, of the Word of life;");
        const QString psalm = QStringLiteral("The LORD is my shepherd; I shall not want.");
        auto row = [](const char *name, const char *book, int chapter, int verse, std::optional<QString> text) {
            QTest::newRow(name) << QString::fromUtf8(book) << chapter << verse << text;
        };
        // John 3:16 opens with a paragraph mark in this Bible.
        row("John", "John", 3, 16, john316);
        row("Jn", "Jn", 3, 16, john316);
        row("any case", "jOHN", 3, 16, john316);
        row("blanks around", "  John ", 3, 16, john316);
        row("1 John", "1 John", 1, 1, firstJohn);
        row("I John", "I John", 1, 1, firstJohn);
        row("i john", "i john", 1, 1, firstJohn);
        row("III John", "III John", 1, 1,
            QStringLiteral("The elder unto the wellbeloved Gaius, whom I love in the truth."));
        row("Ps", "Ps", 23, 1, psalm);
        row("Psalm", "Psalm", 23, 1, psalm);
        row("Psalms", "Psalms", 23, 1, psalm);
        // The module's typographic apostrophe is kept, so a straight one here would fail the
        // comparison.
        row("Song of Solomon", "Song of Solomon", 1, 1, QStringLiteral("The song of songs, which is Solomon’s."));
        row("first verse of the Bible", "Genesis", 1, 1,
            QStringLiteral("In the beginning God created the heaven and the earth."));
        row("last verse of a book", "Malachi", 4, 6,
            QStringLiteral("And he shall turn the heart of the fathers to the children, and the heart of the children "
                           "to their fathers, lest I come and smite the earth with a curse."));
        row("last verse of the Bible", "Revelation", 22, 21,
            QStringLiteral("The grace of our Lord Jesus Christ be with you all. Amen."));
        row("longest psalm's last verse", "Ps", 119, 176,
            QStringLiteral("I have gone astray like a lost sheep; seek thy servant; for I do not forget thy "
                           "commandments."));
        // John has 21 chapters and its third has 36 verses. A reference past either end must give
        // nothing and not run on into Acts 1:1 or John 4:1.
        row("chapter that does not exist", "John", 22, 1, none());
        row("chapter 0", "John", 0, 1, none());
        row("verse 0", "John", 3, 0, none());
        row("verse past the chapter's end", "John", 3, 37, none());
        row("negative verse", "John", 3, -16, none());
        row("unknown book", "Xyz", 3, 16, none());
        row("no book", "", 3, 16, none());
        row("a number for a book", "3", 3, 16, none());
        row("book not in this Bible", "Tobit", 1, 1, none());
    }
    void kingJamesVerses()
    {
        QFETCH(QString, book);
        QFETCH(int, chapter);
        QFETCH(int, verse);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(m_system.verseText(kKingJames, book, chapter, verse), expected);
    }

    // The list's text field holds 400 characters, but the library does not cut to that. Checking
    // the length, the first words and the last words shows that neither end is lost.
    void aVerseLongerThanARecordComesWhole()
    {
        const std::optional<QString> text = m_system.verseText(kKingJames, QStringLiteral("Esther"), 8, 9);
        QVERIFY(text);
        QVERIFY2(text->size() > 400, qPrintable(QString::number(text->size())));
        QVERIFY(text->startsWith(QStringLiteral("Then were the king’s scribes called")));
        QVERIFY(text->endsWith(QStringLiteral("and according to their language.")));
    }

    void theInstalledBiblesAreListed()
    {
        const QList<BibleInfo> bibles = m_system.bibles();
        // Searched by name, since other Bibles may be installed and their order is not fixed.
        const auto kjv = std::find_if(bibles.begin(), bibles.end(),
                                      [](const BibleInfo &b) { return b.name == kKingJames; });
        QVERIFY(kjv != bibles.end());
        QCOMPARE(kjv->description, QStringLiteral("King James Version"));
        QCOMPARE(kjv->abbreviation, QStringLiteral("KJV"));
        QCOMPARE(kjv->language, QStringLiteral("en"));
        // An unknown Bible gives nothing; the lookup does not fall back on another one.
        QCOMPARE(m_system.verseText(QStringLiteral("NoSuchBible"), QStringLiteral("John"), 3, 16), none());
    }

    void noBibleInstalledGivesNothing()
    {
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        SwordLibrary library(empty.path());
        QVERIFY(library.bibles().isEmpty());
        QCOMPARE(library.verseText(kKingJames, QStringLiteral("John"), 3, 16), none());
        QCOMPARE(chosenBible(library.bibles()), QString());
    }

    // The windows reach the library through its module, which must give what the library
    // gives; without the module there are no Bibles, as on a desktop without any.
    void theModuleGivesTheLibrarysBibles()
    {
        ModuleBibleLibrary module(QStringLiteral(BIBLE_MODULE));
        // Compares whole entries and their order, so a field lost on the way through the module
        // would show.
        QCOMPARE(module.bibles(), m_system.bibles());
        QCOMPARE(module.verseText(kKingJames, QStringLiteral("John"), 3, 16),
                 m_system.verseText(kKingJames, QStringLiteral("John"), 3, 16));

        ModuleBibleLibrary missing(QStringLiteral(BIBLE_MODULE) + QStringLiteral(".missing"));
        QVERIFY(missing.bibles().isEmpty());
        QCOMPARE(missing.verseText(kKingJames, QStringLiteral("John"), 3, 16), none());
    }

    void theChoiceDefaultsToKingJamesThenEnglishThenFirst_data()
    {
        QTest::addColumn<QList<BibleInfo>>("bibles");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("expected");
        const BibleInfo kjv = bible("engKJV2006eb", "KJV", "en");
        const BibleInfo web = bible("engWEB2015eb", "WEB", "en");
        const BibleInfo spanish = bible("spaRV1909eb", "RV1909", "es");
        const BibleInfo german = bible("GerLut1545", "", "de");
        // The King James Version stands last and the first English Bible second, so neither row
        // can pass by simply taking the front of the list. In "saved choice gone" the saved name
        // is not in the list, and the default order applies again.
        QTest::newRow("King James") << QList{spanish, web, kjv} << QString() << kjv.name;
        QTest::newRow("first English") << QList{spanish, web} << QString() << web.name;
        QTest::newRow("first") << QList{german, spanish} << QString() << german.name;
        QTest::newRow("saved choice") << QList{spanish, web, kjv} << spanish.name << spanish.name;
        QTest::newRow("saved choice gone") << QList{spanish, kjv} << web.name << kjv.name;
        QTest::newRow("none") << QList<BibleInfo>() << web.name << QString();
    }
    void theChoiceDefaultsToKingJamesThenEnglishThenFirst()
    {
        QFETCH(QList<BibleInfo>, bibles);
        QFETCH(QString, saved);
        QFETCH(QString, expected);
        // chosenBible() is not given the saved name; it finds it in the settings. Clearing them
        // first keeps a choice saved by one row from deciding another.
        QSettings(QStringLiteral("Morningquill"), QStringLiteral("Morningquill")).clear();
        if (!saved.isEmpty())
            chooseBible(saved);
        QCOMPARE(chosenBible(bibles), expected);
    }
};

// Runs without a GUI application object, so no display is needed.
QTEST_GUILESS_MAIN(TestBible)
#include "test_bible.moc"

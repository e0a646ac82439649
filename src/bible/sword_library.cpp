#include "sword_library.h"

#include "verse_text.h"

#include <QFile>
#include <QRegularExpression>

#include <cstring>
#include <vector>

#include <listkey.h>
#include <markupfiltmgr.h>
#include <swbuf.h>
#include <swlog.h>
#include <swmgr.h>
#include <swmodule.h>
#include <versekey.h>
#include <versificationmgr.h>

struct SwordLibrary::Loaded {
    std::unique_ptr<sword::SWMgr> manager;
    QList<BibleInfo> bibles;
};

namespace {

QString text(const char *value)
{
    return value ? QString::fromUtf8(value).trimmed() : QString();
}

std::unique_ptr<SwordLibrary::Loaded> load(const std::optional<QString> &modulePath)
{
    // The library writes its complaints about odd module files to the terminal; a user
    // who starts the editor has no use for them.
    sword::SWLog::getSystemLog()->setLogLevel(sword::SWLog::LOG_ERROR);
    auto loaded = std::make_unique<SwordLibrary::Loaded>();
    auto *filters = new sword::MarkupFilterMgr(sword::FMT_PLAIN);
    if (modulePath) {
        const QByteArray path = QFile::encodeName(*modulePath);
        loaded->manager = std::make_unique<sword::SWMgr>(path.constData(), true, filters, false, false);
    } else {
        loaded->manager = std::make_unique<sword::SWMgr>(filters);
    }
    sword::SWMgr &manager = *loaded->manager;
    // What a reader copies is the verse's words alone.
    for (const char *option : {"Strong's Numbers", "Morphological Tags", "Footnotes", "Cross-references",
                               "Headings", "Words of Christ in Red", "Lemmas", "Morpheme Segmentation",
                               "Textual Variants", "Transliterated Forms", "Glosses"})
        manager.setGlobalOption(option, "Off");
    for (const auto &[name, module] : manager.getModules()) {
        if (std::strcmp(module->getType(), sword::SWMgr::MODTYPE_BIBLES) != 0)
            continue;
        loaded->bibles.append(BibleInfo{text(name.c_str()), text(module->getDescription()),
                                        text(module->getConfigEntry("Abbreviation")),
                                        text(module->getLanguage())});
    }
    return loaded;
}

// The verse's stored text without its headings (a psalm's title among them), each note
// replaced by the mark readerText turns into a word break where one is needed.
QString wordsMarked(const char *raw)
{
    static const QRegularExpression heading(QStringLiteral("<title\\b[^>]*/>|<title\\b.*?</title>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression note(QStringLiteral("<note\\b[^>]*/>|<note\\b.*?</note>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    QString entry = QString::fromUtf8(raw);
    entry.remove(heading);
    entry.replace(note, QString(QChar(kNoteMark)));
    return entry;
}

bool isBible(sword::SWModule &module)
{
    return std::strcmp(module.getType(), sword::SWMgr::MODTYPE_BIBLES) == 0;
}

// A key that numbers verses as `bible` does, or as the library does by default (the King
// James versification) without one. Bookmark keys are English whatever the desktop's
// language, so the key reads and writes English book names.
std::unique_ptr<sword::VerseKey> numberingOf(sword::SWModule *bible)
{
    std::unique_ptr<sword::VerseKey> key;
    if (bible) {
        std::unique_ptr<sword::SWKey> made(bible->createKey());
        if (auto *verseKey = dynamic_cast<sword::VerseKey *>(made.get())) {
            made.release();
            key.reset(verseKey);
        }
    }
    if (!key)
        key = std::make_unique<sword::VerseKey>();
    key->setLocale("en_US");
    key->setAutoNormalize(false);
    return key;
}

// A verse of a chapter, as opposed to a heading (verse 0, chapter 0) or a number past the
// end of its chapter or book.
bool namesAVerse(const sword::VerseKey &key)
{
    return key.getTestament() > 0 && key.getBook() > 0 && key.getChapter() >= 1 && key.getVerse() >= 1
        && key.getChapter() <= key.getChapterMax() && key.getVerse() <= key.getVerseMax();
}

// The book as the list writes it: readers' numerals ("1 John" for the library's "I John"),
// and "Revelation" for "Revelation of John". A name longer than the list's book field
// ("Wisdom of Solomon") becomes the library's own abbreviation, which reads back.
QString listBookName(const sword::VerseKey &key)
{
    QString name = text(key.getBookName());
    static const QRegularExpression numeral(QStringLiteral("^(I{1,3}) "));
    if (const QRegularExpressionMatch match = numeral.match(name); match.hasMatch())
        name.replace(0, match.capturedLength(1), QString::number(match.capturedLength(1)));
    if (name == u"Revelation of John")
        name = QStringLiteral("Revelation");
    if (name.size() > 15)
        name = text(key.getBookAbbrev());
    return name;
}

// The verse's text as a reader would copy it; nothing when the module has none there or
// the list cannot store it.
std::optional<QString> renderedVerse(sword::SWModule &module, const sword::VerseKey &key)
{
    module.setKey(key);
    if (module.popError())
        return std::nullopt;
    const QByteArray entry = wordsMarked(module.getRawEntry()).toUtf8();
    const sword::SWBuf rendered = module.renderText(entry.constData());
    return readerText(QString::fromUtf8(rendered.c_str()));
}

// `verse` numbered as `bible` numbers verses. The library maps between versifications
// where they differ (a psalm's title is its verse 1 in some); a heading it maps to is
// taken as the verse after it. The key is a new one each time: a key the library mapped
// a verse into keeps the bounds of that mapping and would hold every later verse inside
// them.
std::unique_ptr<sword::VerseKey> mapped(const sword::VerseKey &verse, sword::SWModule *bible)
{
    std::unique_ptr<sword::VerseKey> key = numberingOf(bible);
    key->positionFrom(verse);
    key->clearBounds();
    if (key->getVerse() == 0 && key->getChapter() >= 1)
        key->setVerse(1);
    return key;
}

// The verses a reference names, in the numbering of `numbering`; empty when it names none,
// or when one of them is no verse of that numbering ("John 3:99").
std::vector<sword::VerseKey> versesOf(const QString &reference, sword::VerseKey &numbering)
{
    std::vector<sword::VerseKey> verses;
    // Without a letter the parser would read the book as a number of the current one.
    if (!reference.contains(QRegularExpression(QStringLiteral("\\p{L}"))))
        return verses;
    const QByteArray utf8 = reference.simplified().toUtf8();
    sword::ListKey list = numbering.parseVerseList(utf8.constData(), numbering.getText(), true);
    if (list.popError() || list.getCount() == 0)
        return verses;
    for (list.setPosition(sword::TOP); !list.popError(); list.increment()) {
        sword::VerseKey verse(numbering);
        verse.setText(list.getText());
        if (verse.popError() || !namesAVerse(verse))
            return {};
        verses.push_back(verse);
    }
    return verses;
}

} // namespace

SwordLibrary::SwordLibrary(std::optional<QString> modulePath)
    : m_modulePath(std::move(modulePath))
{
}

SwordLibrary::~SwordLibrary() = default;

SwordLibrary::Loaded &SwordLibrary::loaded()
{
    if (!m_loaded)
        m_loaded = load(m_modulePath);
    return *m_loaded;
}

QList<BibleInfo> SwordLibrary::bibles()
{
    return loaded().bibles;
}

std::optional<QString> SwordLibrary::verseText(const QString &bibleName, const QString &book, int chapter,
                                               int verse)
{
    const QString bookName = book.simplified();
    // Without a letter the parser would read the book as a number of the current one.
    if (chapter < 1 || verse < 1 || !bookName.contains(QRegularExpression(QStringLiteral("\\p{L}"))))
        return std::nullopt;
    sword::SWModule *module = loaded().manager->getModule(bibleName.toUtf8().constData());
    if (!module)
        return std::nullopt;
    std::unique_ptr<sword::SWKey> key(module->createKey());
    auto *verseKey = dynamic_cast<sword::VerseKey *>(key.get());
    if (!verseKey)
        return std::nullopt;
    // Unnormalised, a verse past a chapter's end keeps its number rather than becoming a
    // verse of the next chapter, and so is refused below.
    verseKey->setAutoNormalize(false);
    const QString reference = QStringLiteral("%1 %2:%3").arg(bookName).arg(chapter).arg(verse);
    verseKey->setText(reference.toUtf8().constData());
    if (verseKey->popError() || verseKey->getChapter() != chapter || verseKey->getVerse() != verse
        || chapter > verseKey->getChapterMax() || verse > verseKey->getVerseMax())
        return std::nullopt;
    return renderedVerse(*module, *verseKey);
}

std::variant<BookmarkVerse, BookmarkMiss> SwordLibrary::bookmarkVerse(const BookmarkPlace &place,
                                                                      const QString &fillBible, bool withText)
{
    sword::SWMgr &manager = *loaded().manager;
    sword::SWModule *own = place.module.isEmpty() ? nullptr : manager.getModule(place.module.toUtf8().constData());
    if (own && !isBible(*own))
        return BookmarkMiss::NotABible;
    sword::SWModule *fill = fillBible.isEmpty() ? nullptr : manager.getModule(fillBible.toUtf8().constData());
    if (fill && !isBible(*fill))
        fill = nullptr;

    // The bookmark's verses in the numbering it was made in: its module's, or the named
    // versification of its ordinals.
    std::unique_ptr<sword::VerseKey> numbering = numberingOf(own ? own : fill);
    std::vector<sword::VerseKey> verses;
    if (!place.reference.isEmpty()) {
        verses = versesOf(place.reference, *numbering);
    } else {
        const QByteArray name = place.versification.toUtf8();
        if (!sword::VersificationMgr::getSystemVersificationMgr()->getVersificationSystem(name.constData()))
            return BookmarkMiss::UnknownVersification;
        numbering->setVersificationSystem(name.constData());
        // A bookmark spans a passage, never more than a book's worth of verses; a longer
        // run is a damaged one, refused rather than rendered verse by verse.
        constexpr int kLongestRun = 2500;
        const int last = std::max(place.firstOrdinal, place.lastOrdinal);
        if (place.firstOrdinal < 0 || last - place.firstOrdinal > kLongestRun)
            return BookmarkMiss::NoSuchVerse;
        for (int ordinal = place.firstOrdinal; ordinal <= last; ++ordinal) {
            sword::VerseKey verse(*numbering);
            verse.setIndex(ordinal);
            if (verse.popError() || verse.getIndex() != ordinal) {
                verses.clear();
                break;
            }
            // The headings of books and chapters a run passes over are no verses.
            if (namesAVerse(verse))
                verses.push_back(verse);
        }
    }
    if (verses.empty())
        return BookmarkMiss::NoSuchVerse;

    // The list has no versification of its own: its verses are numbered as the Bible it
    // fills from numbers them.
    const std::unique_ptr<sword::VerseKey> listNumbering = mapped(verses.front(), fill);
    if (!namesAVerse(*listNumbering))
        return BookmarkMiss::NoSuchVerse;
    BookmarkVerse found{listBookName(*listNumbering), listNumbering->getChapter(), listNumbering->getVerse(), {}};
    if (!withText)
        return found;

    sword::SWModule *source = own ? own : fill;
    if (!source)
        return found;
    QStringList texts;
    QString previous;
    for (const sword::VerseKey &verse : verses) {
        const std::unique_ptr<sword::VerseKey> sourceNumbering = mapped(verse, source);
        // Where two verses map onto one, it is rendered once.
        const QString at = text(sourceNumbering->getOSISRef());
        if (at == previous)
            continue;
        previous = at;
        const std::optional<QString> rendered = renderedVerse(*source, *sourceNumbering);
        if (!rendered) {
            // A verse whose characters the list cannot hold leaves the whole text for the
            // user to type, as the fill does.
            if (!std::string_view(source->getRawEntry()).empty())
                return found;
            continue;
        }
        texts << *rendered;
    }
    found.text = texts.join(u' ');
    return found;
}

std::optional<QString> SwordLibrary::bookmarkKey(const QString &fillBible, const QString &book, int chapter,
                                                 int verse)
{
    const QString bookName = book.simplified();
    if (chapter < 1 || verse < 1 || !bookName.contains(QRegularExpression(QStringLiteral("\\p{L}"))))
        return std::nullopt;
    sword::SWModule *fill = fillBible.isEmpty() ? nullptr : loaded().manager->getModule(fillBible.toUtf8().constData());
    std::unique_ptr<sword::VerseKey> key = numberingOf(fill && isBible(*fill) ? fill : nullptr);
    const QString reference = QStringLiteral("%1 %2:%3").arg(bookName).arg(chapter).arg(verse);
    key->setText(reference.toUtf8().constData());
    if (key->popError() || key->getChapter() != chapter || key->getVerse() != verse || !namesAVerse(*key))
        return std::nullopt;
    return text(key->getText());
}

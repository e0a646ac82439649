/*
 * Brings bookmarks from other readers into verse records and turns records back into bookmarks.
 * fromXml and fromBackup reduce their two sources to the same Item, a place with a topic and words
 * to name it in messages; convert then looks up each place in the Bible library and fills the
 * records. KnownVerses tells which records stand for the same verse, so that dropKnown can remove
 * repeats. asBookmark goes the other way, from a record to a bookmark with a key.
 */
#include "bookmark_import.h"

#include "list_text.h"
#include "verse_line.h"

#include <variant>

namespace bookmarkimport {

namespace {

// Stores `value` in a field as the CSV import does; false, with the reason added to
// `wrong`, when the list cannot hold one of its characters.
template <std::size_t N>
bool store(const QString &value, FixedText<N> &field, const char *fieldName, const QString &itemName,
           QStringList &wrong, QStringList &cuts)
{
    // An unstorable character leaves the field untouched and adds to `wrong`, whereas a text that
    // is merely too long is kept and noted in `cuts`.
    const std::variant<QString, char32_t> stored = listtext::toStored(value);
    if (const char32_t *unheld = std::get_if<char32_t>(&stored)) {
        wrong << QStringLiteral("the %1 holds %2, which the list cannot store")
                     .arg(QLatin1String(fieldName), listtext::describe(*unheld));
        return false;
    }
    const QString &text = std::get<QString>(stored);
    if (text.size() > static_cast<qsizetype>(N))
        cuts << QStringLiteral("%1: the %2 has %3 characters and is cut to %4")
                    .arg(itemName, QLatin1String(fieldName))
                    .arg(text.size())
                    .arg(N);
    field.assign(text);
    return true;
}

QString quoted(const QString &text)
{
    return QStringLiteral("\u201C%1\u201D").arg(text);
}

} // namespace

// The line number becomes the item's name, so that a later message can point to the bookmark in
// the source.
std::vector<Item> fromXml(const std::vector<bookmarksxml::Bookmark> &bookmarks)
{
    std::vector<Item> items;
    items.reserve(bookmarks.size());
    for (const bookmarksxml::Bookmark &bookmark : bookmarks) {
        Item item;
        item.name = QStringLiteral("line %1").arg(bookmark.line);
        item.shownPlace = QStringLiteral("the key %1").arg(quoted(bookmark.key));
        item.place.module = bookmark.module;
        // A key the readers left empty names nothing, rather than the ordinals' place.
        item.place.reference = bookmark.key.trimmed().isEmpty() ? QStringLiteral("-") : bookmark.key;
        item.topic = fixedtext::oneLine(bookmark.topic);
        items.push_back(std::move(item));
    }
    return items;
}

// The reference is left unset here, so that the ordinals and their versification name the place.
std::vector<Item> fromBackup(const std::vector<andbible::Bookmark> &bookmarks)
{
    std::vector<Item> items;
    items.reserve(bookmarks.size());
    for (const andbible::Bookmark &bookmark : bookmarks) {
        Item item;
        item.name = QStringLiteral("bookmark %1").arg(bookmark.number);
        // The versification is filled in last, because a later arg() would replace a "%1" that
        // happened to stand inside it.
        item.shownPlace = bookmark.firstOrdinal == bookmark.lastOrdinal
            ? QStringLiteral("the verse ordinal %1 of the versification %2").arg(bookmark.firstOrdinal).arg(quoted(bookmark.versification))
            : QStringLiteral("the verse ordinals %1 to %2 of the versification %3")
                  .arg(bookmark.firstOrdinal)
                  .arg(bookmark.lastOrdinal)
                  .arg(quoted(bookmark.versification));
        item.place.module = bookmark.module;
        item.place.versification = bookmark.versification;
        item.place.firstOrdinal = bookmark.firstOrdinal;
        item.place.lastOrdinal = bookmark.lastOrdinal;
        item.topic = fixedtext::oneLine(bookmark.label);
        items.push_back(std::move(item));
    }
    return items;
}

// All or nothing: every item is tried so that all problems are reported together, but a single one
// empties the records. With three items of which the second names no verse, the result has one
// problem and no records.
Converted convert(const std::vector<Item> &items, BibleLibrary &bibles, const QString &fillBible)
{
    Converted result;
    result.records.reserve(items.size());
    for (const Item &item : items) {
        const std::variant<BookmarkVerse, BookmarkMiss> found = bibles.bookmarkVerse(item.place, fillBible, true);
        if (const BookmarkMiss *miss = std::get_if<BookmarkMiss>(&found)) {
            switch (*miss) {
            case BookmarkMiss::NotABible:
                // A bookmark in a work that is no Bible is only counted, so it does not void the
                // rest of the import.
                ++result.notBible;
                break;
            case BookmarkMiss::NoSuchVerse:
                result.problems << QStringLiteral("%1: %2 names no verse of the Bible").arg(item.name, item.shownPlace);
                break;
            case BookmarkMiss::UnknownVersification:
                result.problems << QStringLiteral("%1: the versification %2 is none the Bible library knows")
                                       .arg(item.name, quoted(item.place.versification));
                break;
            }
            continue;
        }
        const BookmarkVerse &verse = std::get<BookmarkVerse>(found);
        VerseRecord record;
        QStringList wrong;
        QStringList cuts;
        // The results of the three calls are not tested one by one; `wrong` gathers every reason,
        // so one message names all the fields at fault.
        store(verse.book, record.book, "book", item.name, wrong, cuts);
        record.chapter = static_cast<qint16>(verse.chapter);
        record.verse = static_cast<qint16>(verse.verse);
        store(verse.text, record.text, "text", item.name, wrong, cuts);
        store(item.topic, record.topic, "topic", item.name, wrong, cuts);
        if (!wrong.isEmpty()) {
            result.problems << QStringLiteral("%1: %2").arg(item.name, wrong.join(QStringLiteral("; ")));
            continue;
        }
        // Both lists grow together, with an empty entry when nothing was cut, so cuts[i] belongs
        // to records[i].
        result.records.push_back(record);
        result.cuts.push_back(cuts);
    }
    if (!result.problems.isEmpty()) {
        result.records.clear();
        result.cuts.clear();
    }
    return result;
}

KnownVerses::KnownVerses(BibleLibrary &bibles, QString fillBible)
    : m_bibles(bibles), m_fillBible(std::move(fillBible))
{
}

// Two records are the same verse when book, chapter and verse agree. The book goes by the
// library's name for it, so different spellings meet if the library resolves them to one book.
KnownVerses::Place KnownVerses::placeOf(const VerseRecord &record)
{
    const QString written = record.book.trimmed();
    auto known = m_books.constFind(written);
    if (known == m_books.cend()) {
        BookmarkPlace place;
        // The library resolves references rather than bare book names, so the book is asked for
        // through its first verse; the verse's text is not needed.
        place.reference = written + QStringLiteral(" 1:1");
        const std::variant<BookmarkVerse, BookmarkMiss> found = m_bibles.bookmarkVerse(place, m_fillBible, false);
        const BookmarkVerse *verse = std::get_if<BookmarkVerse>(&found);
        // A book the library does not find is remembered under its written name, so it still
        // matches itself and is not looked up again.
        known = m_books.insert(written, verse ? verse->book : written);
    }
    return {*known, record.chapter, record.verse};
}

void KnownVerses::add(const VerseRecord &record)
{
    m_known.insert(placeOf(record));
}

// Keeps the remaining records in order and returns how many went. `notes` must be as long as
// `records`, since the two are moved in step.
qsizetype KnownVerses::dropKnown(std::vector<VerseRecord> &records, std::vector<QStringList> &notes)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The insertion both tests and remembers, so repeats within `records` go as well. If B is
        // already known, the records A, B, A shrink to the first A and 2 is returned.
        if (!m_known.insert(placeOf(records[i])).second)
            continue;
        // Until something is dropped, each record already stands in its place, and the test avoids
        // moving a list onto itself.
        if (kept != i) {
            records[kept] = records[i];
            notes[kept] = std::move(notes[i]);
        }
        ++kept;
    }
    const auto dropped = static_cast<qsizetype>(records.size() - kept);
    records.resize(kept);
    notes.resize(kept);
    return dropped;
}

// Always returns a bookmark. When the library has no key for the verse, the place as written, such
// as "Genesis 1:1", becomes key and title, and `unplaced` gets a message; `number` serves only
// that message.
bookmarksxml::Written asBookmark(const VerseRecord &record, qint64 number, BibleLibrary &bibles,
                                 const BibleInfo &fillBible, QStringList &unplaced)
{
    // The readers show a bookmark's texts on one line, and XML holds no control
    // characters.
    const auto oneLine = [](const QString &stored) { return verseline::terminalText(stored).replace(u'\n', u' '); };
    const QString book = oneLine(record.book.text());
    const QString written = QStringLiteral("%1 %2:%3").arg(book).arg(record.chapter).arg(record.verse);
    const std::optional<QString> key = bibles.bookmarkKey(fillBible.name, book, record.chapter, record.verse);
    if (!key)
        unplaced << QStringLiteral("record %1: %2 names no verse of the Bible").arg(number).arg(quoted(written));
    bookmarksxml::Written bookmark;
    bookmark.key = key.value_or(written);
    bookmark.module = fillBible.name;
    bookmark.moduleDescription = fillBible.description;
    bookmark.title = bookmark.key;
    bookmark.topic = oneLine(record.topic.text());
    return bookmark;
}

} // namespace bookmarkimport

#pragma once

#include "andbible_backup.h"
#include "bible/bible_library.h"
#include "bookmarks_xml.h"
#include "store/verse_record.h"

#include <QHash>
#include <set>
#include <QString>
#include <QStringList>

#include <tuple>
#include <vector>

// The bookmarks of the Bible readers as entries of the list, and the list as bookmarks.
// Every format's bookmarks pass through the same checks: each one must name a verse the
// Bibles know, its topic must hold only characters the list stores, and texts longer
// than their fields are stored cut and listed, as a CSV import's rows are.
namespace bookmarkimport {

// One bookmark of a reader's file, before the Bibles place it.
struct Item {
    // How messages name it: "line 7" of a bookmarks file, "bookmark 3" of a backup.
    QString name;
    // Its place as the reader kept it, for the message when it names no verse.
    QString shownPlace;
    BookmarkPlace place;
    QString topic;
};

std::vector<Item> fromXml(const std::vector<bookmarksxml::Bookmark> &bookmarks);
std::vector<Item> fromBackup(const std::vector<andbible::Bookmark> &bookmarks);

struct Converted {
    // The entries in the file's order, when every bookmark is sound.
    std::vector<VerseRecord> records;
    // "NAME: reason" for each bookmark the list cannot take; none when all are sound.
    QStringList problems;
    // For each record, "NAME: …" for each of its texts longer than its field, which is
    // stored cut.
    std::vector<QStringList> cuts;
    // Bookmarks of commentaries, dictionaries and books without verses, which are left out.
    qsizetype notBible = 0;
};

// Places every bookmark through `bibles`; texts come from each bookmark's own Bible when it
// is installed, else from `fillBible`.
Converted convert(const std::vector<Item> &items, BibleLibrary &bibles, const QString &fillBible);

// The verses of the list and of an import so far, to leave out what stands in the list
// already. Books are compared as the Bibles read them, so "Jn" and "John" are one book.
class KnownVerses {
public:
    KnownVerses(BibleLibrary &bibles, QString fillBible);
    void add(const VerseRecord &record);
    // Drops from `records` each one whose book, chapter and verse are known or stand
    // earlier in `records`, with its notes, learns the rest, and returns how many it
    // dropped.
    qsizetype dropKnown(std::vector<VerseRecord> &records, std::vector<QStringList> &notes);

private:
    using Place = std::tuple<QString, qint16, qint16>;
    Place placeOf(const VerseRecord &record);

    BibleLibrary &m_bibles;
    QString m_fillBible;
    // Each book name is read once: a list holds many entries of few books.
    QHash<QString, QString> m_books;
    std::set<Place> m_known;
};

// The bookmark of the list's record number `number`: its key in the readers' English,
// numbered as `fillBible` numbers it, and its work that Bible (which is empty when none
// is installed). `unplaced` gets a line when the record names no verse; the key is then
// the reference as the list writes it.
bookmarksxml::Written asBookmark(const VerseRecord &record, qint64 number, BibleLibrary &bibles,
                                 const BibleInfo &fillBible, QStringList &unplaced);

} // namespace bookmarkimport

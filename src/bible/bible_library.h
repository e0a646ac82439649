#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <variant>

// One Bible the user has installed.
struct BibleInfo {
    // The library's own name for it, which the settings keep, e.g. "engKJV2006eb".
    QString name;
    // What the user sees in the menu, e.g. "King James Version".
    QString description;
    // Its short name, e.g. "KJV"; may be empty.
    QString abbreviation;
    // Its language code, e.g. "en".
    QString language;

    friend bool operator==(const BibleInfo &, const BibleInfo &) = default;
};

// Where a Bible reader's bookmark points. Readers keep either a reference as they write
// it ("John 3:16", "John 3:16-18", read in the numbering of the bookmark's module when it
// is installed), or a run of verse ordinals in a named versification: the verses counted
// through the whole Bible, headings included, in that versification's order of books
// and chapters.
struct BookmarkPlace {
    // The reader's name for the work the bookmark belongs to; may be empty.
    QString module;
    // A reference; when empty, the ordinals place the bookmark.
    QString reference;
    QString versification;
    int firstOrdinal = 0;
    int lastOrdinal = 0;
};

// A bookmark as the list takes it: its first verse, numbered as the Bible the list fills
// from numbers it, with the book as the list writes it ("John", "1 John", "Revelation"),
// and the text of every verse it spans, joined by blanks.
struct BookmarkVerse {
    QString book;
    int chapter = 0;
    int verse = 0;
    // Empty when no installed Bible holds it, or the list could not store its characters.
    QString text;
};

// Why a bookmark gives no verse: it belongs to a commentary, a dictionary or a book
// without verses; its place names no verse; or its versification is none the library
// knows.
enum class BookmarkMiss { NotABible, NoSuchVerse, UnknownVersification };

// The user's installed Bibles: which there are, and the text of one verse of one of them.
// The editor fills its verse-text field from here; tests give it a fake.
class BibleLibrary {
public:
    virtual ~BibleLibrary() = default;

    // Every installed Bible, in the library's order; empty when none is installed.
    virtual QList<BibleInfo> bibles() = 0;
    // The verse as a reader would copy it (see readerText), or nothing when the Bible is
    // not installed, the reference names no verse of it, or the text cannot be stored.
    // `book` is the name as readers write it: "John", "Jn", "1 John", "I John", "Ps".
    virtual std::optional<QString> verseText(const QString &bibleName, const QString &book, int chapter,
                                             int verse) = 0;

    // The verse a bookmark points to, its text taken from the bookmark's own module when
    // that Bible is installed, else from `fillBible`, else left empty; no text at all is
    // looked up without `withText`. A library that reads no references finds none.
    virtual std::variant<BookmarkVerse, BookmarkMiss> bookmarkVerse(const BookmarkPlace &place,
                                                                    const QString &fillBible, bool withText)
    {
        Q_UNUSED(place);
        Q_UNUSED(fillBible);
        Q_UNUSED(withText);
        return BookmarkMiss::NoSuchVerse;
    }
    // The reference the Bible readers keep for a verse of the list, in English as their
    // library writes it ("Psalms 23:1", "I John 1:1"), numbered as `fillBible` numbers
    // it; nothing when the book, chapter and verse name no verse.
    virtual std::optional<QString> bookmarkKey(const QString &fillBible, const QString &book, int chapter, int verse)
    {
        Q_UNUSED(fillBible);
        Q_UNUSED(book);
        Q_UNUSED(chapter);
        Q_UNUSED(verse);
        return std::nullopt;
    }
};

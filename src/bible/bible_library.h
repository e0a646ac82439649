#pragma once

#include <QList>
#include <QString>

#include <optional>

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
};

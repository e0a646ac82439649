#pragma once

#include "bible_library.h"

#include <memory>
#include <optional>

// The Bibles of the desktop's SWORD library: the system's modules (/usr/share/sword) and
// the user's own (~/.sword), as the desktop's Bible readers share them. Loading the
// library's module manager and its modules takes time and memory, so it happens at the
// first need.
class SwordLibrary final : public BibleLibrary {
public:
    // With `modulePath`, the modules of that folder alone (which holds mods.d/); without
    // it, the library's usual places.
    explicit SwordLibrary(std::optional<QString> modulePath = std::nullopt);
    ~SwordLibrary() override;
    SwordLibrary(const SwordLibrary &) = delete;
    SwordLibrary &operator=(const SwordLibrary &) = delete;

    QList<BibleInfo> bibles() override;
    std::optional<QString> verseText(const QString &bibleName, const QString &book, int chapter,
                                     int verse) override;
    std::variant<BookmarkVerse, BookmarkMiss> bookmarkVerse(const BookmarkPlace &place, const QString &fillBible,
                                                            bool withText) override;
    std::optional<QString> bookmarkKey(const QString &fillBible, const QString &book, int chapter,
                                       int verse) override;

    struct Loaded;

private:
    Loaded &loaded();

    std::optional<QString> m_modulePath;
    std::unique_ptr<Loaded> m_loaded;
};

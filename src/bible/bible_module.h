#pragma once

#include "bible_library.h"

#include <QString>

#include <memory>

// The entry of the Bible module: makes the desktop's Bibles (the SWORD library's) for the
// caller to own. The module lies beside the program.
using NewBibleLibraryFunction = BibleLibrary *(*)();
inline constexpr const char *kBibleModuleName = "morningquill_bibles";
inline constexpr const char *kNewBibleLibrarySymbol = "morningquillNewBibleLibrary";

// The desktop's Bibles, reached through the module that links the SWORD library. That
// library and what it links in turn (a web client, TLS, Kerberos, a search engine) take
// longer to load than the whole main window takes to build, and only the editor's verse
// fill needs them, so the module loads at the first need. Without the module there are no
// Bibles, as on a desktop without any installed.
class ModuleBibleLibrary final : public BibleLibrary {
public:
    // `modulePath` is the module's file, with or without its ".so".
    explicit ModuleBibleLibrary(QString modulePath);
    ~ModuleBibleLibrary() override;
    ModuleBibleLibrary(const ModuleBibleLibrary &) = delete;
    ModuleBibleLibrary &operator=(const ModuleBibleLibrary &) = delete;

    QList<BibleInfo> bibles() override;
    std::optional<QString> verseText(const QString &bibleName, const QString &book, int chapter,
                                     int verse) override;
    std::variant<BookmarkVerse, BookmarkMiss> bookmarkVerse(const BookmarkPlace &place, const QString &fillBible,
                                                            bool withText) override;
    std::optional<QString> bookmarkKey(const QString &fillBible, const QString &book, int chapter,
                                       int verse) override;

private:
    BibleLibrary *library();

    QString m_modulePath;
    std::unique_ptr<BibleLibrary> m_library;
    bool m_loaded = false;
};

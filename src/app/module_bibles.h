#pragma once

#include "bible/bible_library.h"
#include "bible/bible_module.h"
#include "modules.h"

#include <QString>

#include <memory>

// The desktop's Bibles, reached through their module (bible/bible_module.h), which loads
// at the first question: an editor used only to sort, add or delete never loads it.
// Without the module there are no Bibles, as on a desktop without any installed.
class ModuleBibleLibrary final : public BibleLibrary {
public:
    // `modulePath` is the module's file.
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

    ModuleEntry<NewBibleLibraryFunction> m_module;
    std::unique_ptr<BibleLibrary> m_library;
    bool m_loaded = false;
};

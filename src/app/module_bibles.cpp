/*
 * Passes each Bible question on to a library object that a separately loaded module makes. All
 * four questions go through library(), which makes the object on the first call and returns the
 * same pointer from then on. Where that pointer is null, each question gives its own empty answer,
 * so callers need no check for a missing module.
 */
#include "module_bibles.h"

#include <cstdio>

ModuleBibleLibrary::ModuleBibleLibrary(QString modulePath)
    : m_module(std::move(modulePath), kNewBibleLibrarySymbol)
{
}

ModuleBibleLibrary::~ModuleBibleLibrary() = default;

BibleLibrary *ModuleBibleLibrary::library()
{
    if (!m_loaded) {
        // Set before the attempt, so a failed load is final: m_library stays null, later calls
        // skip this block, and the reason is printed once per object, not at every question.
        m_loaded = true;
        if (const NewBibleLibraryFunction make = m_module.get())
            m_library.reset(make());
        else
            std::fprintf(stderr, "morningquill: cannot load the Bibles: %s\n", qPrintable(m_module.error()));
    }
    return m_library.get();
}

QList<BibleInfo> ModuleBibleLibrary::bibles()
{
    BibleLibrary *loaded = library();
    return loaded ? loaded->bibles() : QList<BibleInfo>();
}

std::optional<QString> ModuleBibleLibrary::verseText(const QString &bibleName, const QString &book, int chapter,
                                                     int verse)
{
    BibleLibrary *loaded = library();
    return loaded ? loaded->verseText(bibleName, book, chapter, verse) : std::nullopt;
}

std::variant<BookmarkVerse, BookmarkMiss> ModuleBibleLibrary::bookmarkVerse(const BookmarkPlace &place,
                                                                            const QString &fillBible, bool withText)
{
    BibleLibrary *loaded = library();
    if (!loaded)
        return BookmarkMiss::NoSuchVerse;
    return loaded->bookmarkVerse(place, fillBible, withText);
}

std::optional<QString> ModuleBibleLibrary::bookmarkKey(const QString &fillBible, const QString &book, int chapter,
                                                       int verse)
{
    BibleLibrary *loaded = library();
    return loaded ? loaded->bookmarkKey(fillBible, book, chapter, verse) : std::nullopt;
}

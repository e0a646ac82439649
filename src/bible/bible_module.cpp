/*
 * Loads the Bible module through QLibrary and answers questions with the library object it makes.
 * The first question runs loadModule() by way of library(), and the result, null included, is kept
 * for all later ones. Each question checks for null before it forwards its arguments unchanged.
 */
#include "bible_module.h"

#include <QLibrary>

#include <cstdio>

namespace {

// The library the module makes; nothing when the module cannot be loaded, which is told
// once on the terminal.
std::unique_ptr<BibleLibrary> loadModule(const QString &modulePath)
{
    // The module stays loaded to the end: the library it made runs its code.
    QLibrary module(modulePath);
    // resolve() loads the file itself if needed and gives null both for a file that cannot be
    // loaded and for a missing symbol; errorString() tells which. Destroying the local QLibrary
    // does not unload the module.
    auto make = reinterpret_cast<NewBibleLibraryFunction>(module.resolve(kNewBibleLibrarySymbol));
    if (!make) {
        std::fprintf(stderr, "morningquill: cannot load the Bibles: %s\n", qPrintable(module.errorString()));
        return nullptr;
    }
    return std::unique_ptr<BibleLibrary>(make());
}

} // namespace

ModuleBibleLibrary::ModuleBibleLibrary(QString modulePath)
    : m_modulePath(std::move(modulePath))
{
}

ModuleBibleLibrary::~ModuleBibleLibrary() = default;

BibleLibrary *ModuleBibleLibrary::library()
{
    if (!m_loaded) {
        m_library = loadModule(m_modulePath);
        // Set whatever loadModule() returned, so a failure is neither tried nor printed again.
        m_loaded = true;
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
    // The same answer as for a place that names no verse, so the caller cannot tell the two apart.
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

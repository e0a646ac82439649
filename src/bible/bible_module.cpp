#include "bible_module.h"

#include <QLibrary>

#include <cstdio>

namespace {

// The library the module makes, told to get ready in the background when `preload`;
// nothing when the module cannot be loaded, which is told once on the terminal.
std::unique_ptr<BibleLibrary> loadModule(const QString &modulePath, bool preload)
{
    // The module stays loaded to the end: the library it made runs its code.
    QLibrary module(modulePath);
    auto make = reinterpret_cast<NewBibleLibraryFunction>(module.resolve(kNewBibleLibrarySymbol));
    if (!make) {
        std::fprintf(stderr, "morningquill: cannot load the Bibles: %s\n", qPrintable(module.errorString()));
        return nullptr;
    }
    std::unique_ptr<BibleLibrary> library(make());
    if (preload)
        library->preload();
    return library;
}

} // namespace

ModuleBibleLibrary::ModuleBibleLibrary(QString modulePath)
    : m_modulePath(std::move(modulePath))
{
}

// A load still running on its thread is waited for by the future's end.
ModuleBibleLibrary::~ModuleBibleLibrary() = default;

void ModuleBibleLibrary::preload()
{
    if (m_loaded || m_loading.valid())
        return;
    m_loading = std::async(std::launch::async, [path = m_modulePath] { return loadModule(path, true); });
}

BibleLibrary *ModuleBibleLibrary::library()
{
    if (!m_loaded) {
        m_library = m_loading.valid() ? m_loading.get() : loadModule(m_modulePath, false);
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

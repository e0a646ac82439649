#pragma once

#include "bible_library.h"

#include <future>
#include <memory>
#include <optional>

// The Bibles of the desktop's SWORD library: the system's modules (/usr/share/sword) and
// the user's own (~/.sword), as the desktop's Bible readers share them. Loading the
// library's module manager takes about a tenth of a second, so it happens at the first
// need, or on a thread of its own from preload(). Every other call belongs to one thread.
class SwordLibrary final : public BibleLibrary {
public:
    // With `modulePath`, the modules of that folder alone (which holds mods.d/); without
    // it, the library's usual places.
    explicit SwordLibrary(std::optional<QString> modulePath = std::nullopt);
    ~SwordLibrary() override;
    SwordLibrary(const SwordLibrary &) = delete;
    SwordLibrary &operator=(const SwordLibrary &) = delete;

    void preload() override;
    QList<BibleInfo> bibles() override;
    std::optional<QString> verseText(const QString &bibleName, const QString &book, int chapter,
                                     int verse) override;

    struct Loaded;

private:
    Loaded &loaded();

    std::optional<QString> m_modulePath;
    std::future<std::unique_ptr<Loaded>> m_loading;
    std::unique_ptr<Loaded> m_loaded;
};

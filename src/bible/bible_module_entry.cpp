#include "bible_module.h"
#include "sword_library.h"

extern "C" Q_DECL_EXPORT BibleLibrary *morningquillNewBibleLibrary()
{
    return new SwordLibrary;
}

// The function is looked up by name, so its type is checked here once.
[[maybe_unused]] static constexpr NewBibleLibraryFunction kNewBibleLibraryCheck = &morningquillNewBibleLibrary;

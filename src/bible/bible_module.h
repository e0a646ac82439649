#pragma once

#include "bible_library.h"

// The entry of the Bible module, which links the SWORD library: makes the desktop's
// Bibles for the caller to own. That library and what it links in turn (a web client,
// TLS, Kerberos, a search engine) take longer to load than the whole main window takes to
// build, and only the editor's verse fill needs them.
using NewBibleLibraryFunction = BibleLibrary *(*)();
inline constexpr const char *kBibleModuleName = "morningquill_bibles.so";
inline constexpr const char *kNewBibleLibrarySymbol = "morningquillNewBibleLibrary";

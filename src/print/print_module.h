#pragma once

#include "printer.h"

#include <QString>

// The entry of the print module: a page surface on the system's default printer, or, on
// a computer without one, on a PDF file at `pdfPath`; the caller owns it. Qt Print Support
// and the CUPS library that the printer's documents are handed to take several
// milliseconds to load, which linked into the windows would come before the main window's
// first paint; the module that links them loads at the first print.
using OpenPageSurfaceFunction = PageSurface *(*)(const QString *pdfPath);
inline constexpr const char *kPrintModuleName = "morningquill_print.so";
inline constexpr const char *kOpenPageSurfaceSymbol = "morningquillOpenPageSurface";

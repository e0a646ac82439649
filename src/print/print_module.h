#pragma once

#include "printer.h"

#include <QString>

// The entry of the print module: a page surface on the system's default printer, or, on
// a computer without one, on a PDF file at `pdfPath`; the caller owns it. Only printing
// needs Qt Print Support, so the module that links it lies beside the program and loads
// at the first print, not before the main window is on screen.
using OpenPageSurfaceFunction = PageSurface *(*)(const QString *pdfPath);
inline constexpr const char *kPrintModuleName = "morningquill_print";
inline constexpr const char *kOpenPageSurfaceSymbol = "morningquillOpenPageSurface";

#include "print_module.h"
#include "qt_page_surface.h"

#include <QPrinterInfo>

extern "C" Q_DECL_EXPORT PageSurface *morningquillOpenPageSurface(const QString *pdfPath)
{
    // Without a printer a plain QPrinter would quietly turn into a PDF writer somewhere
    // the user never looks; the list goes to the file asked for instead.
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (printer.isNull())
        return QtPageSurface::toPdf(*pdfPath).release();
    return QtPageSurface::toPrinter(printer).release();
}

// The function is looked up by name, so its type is checked here once.
[[maybe_unused]] static constexpr OpenPageSurfaceFunction kOpenPageSurfaceCheck = &morningquillOpenPageSurface;

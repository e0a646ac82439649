/*
 * Opens a printer by having the print module's entry make a page surface, which is handed over to
 * the new Printer.
 */
#include "module_printers.h"

#include "host/host.h"

ModulePrinters::ModulePrinters(Host &host, QString modulePath)
    : m_host(host)
    , m_module(std::move(modulePath), kOpenPageSurfaceSymbol)
{
}

std::unique_ptr<Printer> ModulePrinters::openPrinter(const QString &pdfPath)
{
    const OpenPageSurfaceFunction open = m_module.get();
    // The load is tried once, but this branch runs at every print, so the user is told each time.
    if (!open) {
        m_host.messageBox(QStringLiteral("The list cannot be printed: the print module cannot be loaded (%1).")
                              .arg(m_module.error()));
        return nullptr;
    }
    return std::make_unique<Printer>(std::unique_ptr<PageSurface>(open(&pdfPath)));
}

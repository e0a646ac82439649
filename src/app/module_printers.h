#pragma once

#include "modules.h"
#include "print/print_module.h"
#include "print/printer.h"

class Host;

// The desktop's printers, reached through the print module (print/print_module.h), which
// loads at the first print. Without the module nothing prints, and the user is told why.
class ModulePrinters final : public PrinterFactory {
public:
    // `modulePath` is the module's file; `host` tells the user when it cannot be loaded.
    ModulePrinters(Host &host, QString modulePath);

    std::unique_ptr<Printer> openPrinter(const QString &pdfPath) override;

private:
    Host &m_host;
    ModuleEntry<OpenPageSurfaceFunction> m_module;
};

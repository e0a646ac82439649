#include "bench_host.h"

#include "print/printer.h"
#include "print/qt_page_surface.h"

#include <QCoreApplication>
#include <QDir>

BenchHost::BenchHost(const QString &folder)
    : m_folder(folder)
{
}

MessageAnswer BenchHost::messageBox(const QString &prompt, MessageButtons, const QString &)
{
    messages.append(prompt);
    return MessageAnswer::Ok;
}

QDateTime BenchHost::now()
{
    return QDateTime(QDate(2026, 3, 5), QTime(9, 7));
}

void BenchHost::processPendingEvents()
{
    QCoreApplication::processEvents();
}

std::unique_ptr<Printer> BenchHost::openPrinter(const QString &pdfPath)
{
    return std::make_unique<Printer>(QtPageSurface::toPdf(pdfPath));
}

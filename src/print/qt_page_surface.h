#pragma once

#include "printer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <memory>
#include <optional>

class QPrinterInfo;
class DocumentFile;

// The real page surface: QPainter on Qt's PDF writer, for a printer of the system's print
// service or for a PDF file. Twips are turned into the device's pixels at its own
// resolution, and text is measured against the device, so lines break where they print.
//
// The document is written as its pages are made, so nothing of it stays in memory however
// long the list, and it goes anywhere only once it is complete. A PDF file is made beside
// "Pellan.pdf" and takes the name in one atomic replace: Qt's PDF writer does not check
// its own writes, so a full disk would otherwise leave a cut-off file reported as
// printed, and an earlier PDF destroyed. A printer's document is made in the temporary
// folder and handed to its queue at the end. An abandoned document removes its file, and
// no printer gets a page of it.
class QtPageSurface final : public PageSurface {
public:
    static std::unique_ptr<QtPageSurface> toPrinter(const QPrinterInfo &printer);
    static std::unique_ptr<QtPageSurface> toPdf(const QString &path);
    ~QtPageSurface() override;

    void setPaperSize(int code) override;
    void setFont(const QString &name, double points) override;
    double paperWidth() const override;
    double printableHeight() const override;
    double textWidth(const QString &text) const override;
    double textHeight() const override;
    double columnWidth() const override;
    MaybeError startPage() override;
    void drawText(double x, double y, const QString &text) override;
    void drawLine(double x1, double y1, double x2, double y2, int widthPixels, const QColor &colour) override;
    MaybeError finish() override;
    void abort() override;
    QString outputFile() const override { return m_pdfPath; }

private:
    // Without a printer, a PDF writer for `pdfPath` is made.
    QtPageSurface(std::unique_ptr<QPrinter> printer, const QString &pdfPath);
    QPagedPaintDevice *device() const;
    double resolution() const;
    double toPixels(double twips) const;
    double toTwips(double pixels) const;
    StoreError failure(const QString &reason) const;
    // Hands the complete document to the printer's queue of the print service.
    MaybeError sendToPrinter(const QString &document);

    // Set for a printer; it gives the page layout, the resolution and the queue's name.
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<DocumentFile> m_document;
    std::unique_ptr<QPdfWriter> m_pdf;
    QString m_pdfPath;
    QPainter m_painter;
    QFont m_font;
    std::optional<QFontMetricsF> m_metrics;
    double m_columnWidth = 0;
};

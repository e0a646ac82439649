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
class PdfFileDevice;

// The real page surface: QPainter on a QPrinter of the system's print service, or on a
// PDF writer. Twips are turned into the device's pixels at its own resolution, and text
// is measured against the device, so lines break where they print.
//
// The PDF is written as its pages are made into a new file beside "Pellan.pdf", which
// takes the name only when the document is complete, in one atomic replace: Qt's PDF
// writer does not check its own writes, so a full disk would otherwise leave a cut-off
// file reported as printed, and an earlier PDF destroyed. Nothing of the document stays
// in memory, however long the list; an abandoned document removes its new file.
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

    // Exactly one of the two is set.
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<PdfFileDevice> m_pdfFile;
    std::unique_ptr<QPdfWriter> m_pdf;
    QString m_pdfPath;
    QPainter m_painter;
    QFont m_font;
    std::optional<QFontMetricsF> m_metrics;
    double m_columnWidth = 0;
};

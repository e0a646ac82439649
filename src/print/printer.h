#pragma once

#include "store/store_error.h"

#include <QColor>
#include <QString>

#include <initializer_list>
#include <memory>

// The device a printed document goes to: a real printer, a PDF file, or a test's record.
// Every position and size is in twips (1/1440 inch), measured from the top left of the
// printable area, the way the printed list works them out.
class PageSurface {
public:
    virtual ~PageSurface() = default;

    // 1 is Letter, the only paper the list asks for.
    virtual void setPaperSize(int code) = 0;
    // A surface starts with Arial 12 until it is told otherwise.
    virtual void setFont(const QString &name, double points) = 0;

    // The whole paper's width, not only the printable part.
    virtual double paperWidth() const = 0;
    virtual double printableHeight() const = 0;
    virtual double textWidth(const QString &text) const = 0;
    // The height of one printed line in the current font.
    virtual double textHeight() const = 0;
    // The width of one character column: the font's average character width.
    virtual double columnWidth() const = 0;

    // Starts the next page; the first call starts the document.
    virtual MaybeError startPage() = 0;
    // Prints a text whose top left lies at (x, y).
    virtual void drawText(double x, double y, const QString &text) = 0;
    virtual void drawLine(double x1, double y1, double x2, double y2, int widthPixels, const QColor &colour) = 0;
    // Ends the document and hands it over. Only called after at least one startPage().
    virtual MaybeError finish() = 0;
    // Throws away what has been printed so far.
    virtual void abort() = 0;

    // The file the document is written to, or empty when it goes to a printer.
    virtual QString outputFile() const = 0;
};

// A move to character column n of the print position (column 1 is the left edge).
struct Tab {
    int column;
};

// One item of a print statement: a column move, a text, or a number.
class PrintItem {
public:
    // Columns before the first count as the first.
    PrintItem(Tab tab) : m_tab(true), m_column(tab.column < 1 ? 1 : tab.column) {}
    PrintItem(const QString &text) : m_text(text) {}
    PrintItem(const char *text) : m_text(QString::fromLatin1(text)) {}
    // A printed number has a blank before it (a minus sign when negative) and one after,
    // so numbers in a row never run together.
    PrintItem(int number)
        : m_text((number >= 0 ? QStringLiteral(" ") : QString()) + QString::number(number) + u' ')
    {
    }

    bool isTab() const { return m_tab; }
    int column() const { return m_column; }
    const QString &text() const { return m_text; }

private:
    bool m_tab = false;
    int m_column = 0;
    QString m_text;
};

// The printer as the printed list drives it: a print position that print statements move
// along, text measurement, lines, and pages. A page is only begun on the device once
// something is printed on it, so a document that ends right after newPage() has no blank
// last page.
class Printer {
public:
    enum LineEnd { EndLine, KeepLine };

    explicit Printer(std::unique_ptr<PageSurface> surface);
    ~Printer();
    Printer(const Printer &) = delete;
    Printer &operator=(const Printer &) = delete;

    void setPaperSize(int code);
    void setFontName(const QString &name);
    void setFontSize(double points);
    // The width of lines, in device pixels.
    void setLineWidth(int pixels) { m_lineWidth = pixels; }

    double paperWidth() const { return m_surface->paperWidth(); }
    // The print position.
    double x() const { return m_x; }
    double y() const { return m_y; }
    double textWidth(const QString &text) const { return m_surface->textWidth(text); }

    void drawLine(double x1, double y1, double x2, double y2, const QColor &colour);
    // Prints the items one after another from the print position, then ends the line
    // unless told to keep it open. With no items it just ends the line.
    void print(std::initializer_list<PrintItem> items = {}, LineEnd end = EndLine);
    void newPage();
    // Ends the document and releases it to the device; gives the first failure of the job.
    MaybeError endDocument();
    // Abandons the document.
    void abandon();

    QString outputFile() const { return m_surface->outputFile(); }

private:
    void endLine();
    void printText(const QString &text);
    // Begins pages on the device up to the current one; false once the device has failed.
    bool pageReady();

    std::unique_ptr<PageSurface> m_surface;
    // Until the job chooses, the device keeps its own paper and the font it starts with.
    int m_paperSize = 0;
    QString m_fontName = QStringLiteral("Arial");
    double m_fontSize = 12;
    int m_lineWidth = 1;
    double m_x = 0;
    double m_y = 0;
    int m_page = 1;
    int m_pagesBegun = 0;
    bool m_ended = false;
    // The first failure of the device; everything after it is skipped.
    MaybeError m_error;
};

// Opens the print jobs the printed list goes to. The windows are handed one, so the list
// never reaches up into the desktop for its printer, and a test hands one that records.
class PrinterFactory {
public:
    virtual ~PrinterFactory() = default;
    // A new print job on the default printer or, on a computer without one, on the PDF
    // file `pdfPath`, which the job's outputFile() then names. Nothing when there is no
    // way to print, once the user has been told why.
    virtual std::unique_ptr<Printer> openPrinter(const QString &pdfPath) = 0;
};

#include "printer.h"

Printer::Printer(std::unique_ptr<PageSurface> surface)
    : m_surface(std::move(surface))
{
}

Printer::~Printer()
{
    // A job left without endDocument(), e.g. on an early return, must not reach the device
    // half done.
    if (!m_ended && m_pagesBegun > 0)
        m_surface->abort();
}

void Printer::setPaperSize(int code)
{
    m_paperSize = code;
    m_surface->setPaperSize(code);
}

void Printer::setFontName(const QString &name)
{
    m_fontName = name;
    m_surface->setFont(m_fontName, m_fontSize);
}

void Printer::setFontSize(double points)
{
    m_fontSize = points;
    m_surface->setFont(m_fontName, m_fontSize);
}

bool Printer::pageReady()
{
    while (!m_error && m_pagesBegun < m_page) {
        m_error = m_surface->startPage();
        ++m_pagesBegun;
    }
    return !m_error;
}

void Printer::drawLine(double x1, double y1, double x2, double y2, const QColor &colour)
{
    if (pageReady())
        m_surface->drawLine(x1, y1, x2, y2, m_lineWidth, colour);
}

void Printer::endLine()
{
    m_x = 0;
    m_y += m_surface->textHeight();
}

void Printer::printText(const QString &text)
{
    if (text.isEmpty())
        return;
    // A line that would cross the bottom goes to the top of a new page. Blank lines are
    // only moves, so the ones that fall past the bottom leave no trace.
    if (m_y > 0 && m_y + m_surface->textHeight() > m_surface->printableHeight()) {
        ++m_page;
        m_y = 0;
    }
    if (pageReady())
        m_surface->drawText(m_x, m_y, text);
    m_x += m_surface->textWidth(text);
}

void Printer::print(std::initializer_list<PrintItem> items, LineEnd end)
{
    for (const PrintItem &item : items) {
        if (item.isTab()) {
            const double target = (item.column() - 1) * m_surface->columnWidth();
            if (m_x > target)
                endLine();
            m_x = target;
        } else {
            printText(item.text());
        }
    }
    if (end == EndLine)
        endLine();
}

void Printer::newPage()
{
    ++m_page;
    m_x = 0;
    m_y = 0;
}

MaybeError Printer::endDocument()
{
    if (m_ended)
        return m_error;
    m_ended = true;
    // A document with nothing on it still reaches the device as one empty page, so the
    // user gets what was asked for rather than nothing at all.
    if (m_pagesBegun == 0) {
        m_page = 1;
        pageReady();
    }
    if (m_error) {
        m_surface->abort();
        return m_error;
    }
    m_error = m_surface->finish();
    return m_error;
}

void Printer::abandon()
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_pagesBegun > 0)
        m_surface->abort();
}

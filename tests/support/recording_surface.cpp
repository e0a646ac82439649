/*
 * Stores what a print job draws, with its page and its position in twips, and later turns those
 * positions back into rows and columns of text. The surface writes into a shared PrintRecording,
 * which outlives it while someone else holds a pointer to it. Pages count from 1, because
 * startPage() raises the count before anything is drawn on the page.
 */
#include "recording_surface.h"

#include <cmath>

QStringList PrintRecording::rows(int page) const
{
    QStringList out;
    for (const Text &t : texts) {
        if (t.page != page)
            continue;
        // Text at x 600 and y 480 lands in column 3 of row 2, both counted from 0.
        const auto row = static_cast<qsizetype>(std::lround(t.y / RecordingSurface::LineHeight));
        const auto column = static_cast<qsizetype>(std::lround(t.x / RecordingSurface::CharWidth));
        while (out.size() <= row)
            out.append(QString());
        QString &line = out[row];
        // The line is padded to the text's end first, so the replacement below stays inside it;
        // later text overwrites earlier text in the same columns.
        if (line.size() < column + t.text.size())
            line = line.leftJustified(column + t.text.size(), u' ');
        line.replace(column, t.text.size(), t.text);
    }
    for (QString &line : out) {
        while (line.endsWith(u' '))
            line.chop(1);
    }
    return out;
}

QList<int> PrintRecording::ruleRows(int page) const
{
    QList<int> out;
    for (const Line &l : lines) {
        if (l.page == page)
            out.append(static_cast<int>(std::lround(l.y1 / RecordingSurface::LineHeight)));
    }
    return out;
}

// Compares with a whole drawn text, not a part of one.
int PrintRecording::pageOf(const QString &text) const
{
    for (const Text &t : texts) {
        if (t.text == text)
            return t.page;
    }
    return 0;
}

RecordingSurface::RecordingSurface(std::shared_ptr<PrintRecording> recording, int rowsPerPage, MaybeError failure)
    : m_recording(std::move(recording))
    , m_rowsPerPage(rowsPerPage)
    , m_failure(std::move(failure))
{
}

void RecordingSurface::setFont(const QString &name, double points)
{
    m_recording->fontName = name;
    m_recording->fontSize = points;
}

MaybeError RecordingSurface::startPage()
{
    ++m_recording->pages;
    return std::nullopt;
}

void RecordingSurface::drawText(double x, double y, const QString &text)
{
    m_recording->texts.append({m_recording->pages, x, y, text});
}

void RecordingSurface::drawLine(double x1, double y1, double x2, double y2, int widthPixels, const QColor &colour)
{
    m_recording->lines.append({m_recording->pages, x1, y1, x2, y2, widthPixels, colour});
}

MaybeError RecordingSurface::finish()
{
    // With a failure set, finished stays false, so the recording shows that the job did not
    // complete.
    if (m_failure)
        return m_failure;
    m_recording->finished = true;
    return std::nullopt;
}

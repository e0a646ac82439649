#include "qt_page_surface.h"

#include "host/host_font.h"
#include "store/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPen>
#include <QPrinterInfo>
#include <QTemporaryFile>

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr double kTwipsPerInch = 1440;
constexpr double kTwipsPerPoint = 20;

// A printer of the kind the list was laid out for: 600 dots per inch, so a line five
// device pixels wide is a fine rule, and a quarter inch round the paper it cannot reach.
constexpr int kPdfResolution = 600;
const QMarginsF kPdfMargins(18, 18, 18, 18);

// A text field cut short by the end of the file, or an empty record, holds NUL bytes.
// They are no characters of the verse: they print as nothing and take no room, where Qt
// would draw each one as a box of its own width.
QString printable(const QString &text)
{
    if (!text.contains(QChar(0)))
        return text;
    QString kept = text;
    kept.remove(QChar(0));
    return kept;
}

} // namespace

// What the PDF writer writes to, as the document is made: for a PDF file the new file of
// an atomic replace of its name, for a printer a private file in the temporary folder
// that goes to the print service once it is complete. Qt's writer ignores failed writes,
// so the first one is kept, every later write skipped, and the failure told at the end.
class DocumentFile final : public QIODevice {
public:
    // A PDF file at `path`, or the printer's document when `path` is empty.
    explicit DocumentFile(const QString &path)
        : m_path(path)
    {
    }

    // Makes the new file; the PDF's name is not touched yet.
    MaybeError begin()
    {
        discard();
        if (m_path.isEmpty()) {
            m_spool = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("morningquill-print-XXXXXX.pdf")));
            if (!m_spool->open()) {
                MaybeError error = StoreError{QStringLiteral("print"), QString(),
                                              QStringLiteral("a temporary file could not be made: %1")
                                                  .arg(m_spool->errorString())};
                m_spool.reset();
                return error;
            }
        } else {
            m_replace = std::make_unique<AtomicFileWriter>(m_path, AtomicFileWriter::Links::ReplaceLink);
            if (MaybeError error = m_replace->open()) {
                m_replace.reset();
                return error;
            }
        }
        QIODevice::open(QIODevice::WriteOnly);
        return std::nullopt;
    }
    // The first failed write, or `empty` when nothing was written.
    MaybeError written(const StoreError &empty) const
    {
        if (m_error)
            return m_error;
        if (m_written == 0)
            return empty;
        return std::nullopt;
    }
    // Puts the complete PDF under its name.
    MaybeError commit()
    {
        MaybeError error = m_replace ? m_replace->commit() : MaybeError();
        discard();
        return error;
    }
    // The printer's complete document, flushed to its file, for the print service.
    Expected<QString> spooled()
    {
        if (!m_spool || !m_spool->flush())
            return StoreError{QStringLiteral("print"), QString(),
                              QStringLiteral("the document could not be written: %1")
                                  .arg(m_spool ? m_spool->errorString() : QString())};
        return m_spool->fileName();
    }
    // Removes the new file; the PDF's name keeps what it held and no printer gets anything.
    void discard()
    {
        m_replace.reset();
        m_spool.reset();
        m_written = 0;
        m_error.reset();
        if (isOpen())
            close();
    }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        if (m_error)
            return -1;
        if (m_replace)
            m_error = m_replace->write(data, length);
        else if (!m_spool || m_spool->write(data, length) != length)
            m_error = StoreError{QStringLiteral("print"), QString(),
                                 QStringLiteral("the document could not be written: %1")
                                     .arg(m_spool ? m_spool->errorString() : QString())};
        if (m_error)
            return -1;
        m_written += length;
        return length;
    }

private:
    QString m_path;
    std::unique_ptr<AtomicFileWriter> m_replace;
    std::unique_ptr<QTemporaryFile> m_spool;
    qint64 m_written = 0;
    MaybeError m_error;
};

QtPageSurface::QtPageSurface(std::unique_ptr<QPrinter> printer, const QString &pdfPath)
    : m_printer(std::move(printer))
    , m_pdfPath(pdfPath)
{
    // Both a printer and a PDF file get the document from Qt's PDF writer. A printer's
    // page layout and resolution come from the printer, and the document goes to it only
    // once it is complete; Qt's own printer job would send whatever was laid out even
    // when the job is abandoned, as it cannot be aborted half way.
    m_document = std::make_unique<DocumentFile>(m_printer ? QString() : m_pdfPath);
    m_pdf = std::make_unique<QPdfWriter>(m_document.get());
    m_pdf->setTitle(QStringLiteral("Favorite Morningquill"));
    m_pdf->setCreator(QStringLiteral("Morningquill"));
    if (m_printer) {
        m_printer->setFullPage(false);
        m_pdf->setResolution(m_printer->resolution());
        m_pdf->setPageLayout(m_printer->pageLayout());
    } else {
        m_pdf->setResolution(kPdfResolution);
        m_pdf->setPageMargins(kPdfMargins, QPageLayout::Point);
    }
    setFont(QStringLiteral("Arial"), 12);
}

QPagedPaintDevice *QtPageSurface::device() const
{
    return m_pdf.get();
}

double QtPageSurface::resolution() const
{
    return m_pdf->resolution();
}

QtPageSurface::~QtPageSurface()
{
    if (m_painter.isActive())
        abort();
}

std::unique_ptr<QtPageSurface> QtPageSurface::toPrinter(const QPrinterInfo &info)
{
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    return std::unique_ptr<QtPageSurface>(new QtPageSurface(std::move(printer), QString()));
}

std::unique_ptr<QtPageSurface> QtPageSurface::toPdf(const QString &path)
{
    return std::unique_ptr<QtPageSurface>(new QtPageSurface(nullptr, QFileInfo(path).absoluteFilePath()));
}

void QtPageSurface::setPaperSize(int code)
{
    // The list only ever asks for Letter; other codes leave the device's own paper.
    if (code != 1)
        return;
    if (m_printer) {
        // The printer knows how much of the paper it cannot reach.
        m_printer->setPageSize(QPageSize(QPageSize::Letter));
        m_pdf->setPageLayout(m_printer->pageLayout());
    } else {
        m_pdf->setPageSize(QPageSize(QPageSize::Letter));
        m_pdf->setPageMargins(kPdfMargins, QPageLayout::Point);
    }
}

void QtPageSurface::setFont(const QString &name, double points)
{
    m_font = QFont(hostFont(name, points, false), device());
    m_metrics.emplace(m_font, device());
    if (m_painter.isActive())
        m_painter.setFont(m_font);

    // Columns are the font's average character width as the printers of the list's
    // platform took it: lower-case letters and the blank, weighted by how often they
    // occur in English text. Liberation Sans shares Arial's glyph widths, but its own
    // stored average is taken over every glyph and would put each column a third wider.
    static constexpr std::pair<char, int> weights[] = {
        {'a', 64}, {'b', 14}, {'c', 27}, {'d', 35}, {'e', 100}, {'f', 20}, {'g', 14}, {'h', 42}, {'i', 63},
        {'j', 3},  {'k', 6},  {'l', 35}, {'m', 20}, {'n', 56},  {'o', 56}, {'p', 17}, {'q', 4},  {'r', 49},
        {'s', 56}, {'t', 71}, {'u', 31}, {'v', 10}, {'w', 18},  {'x', 3},  {'y', 18}, {'z', 2},  {' ', 166}};
    double sum = 0;
    for (const auto &[letter, weight] : weights)
        sum += weight * m_metrics->horizontalAdvance(QChar::fromLatin1(letter));
    m_columnWidth = toTwips(sum / 1000);
}

double QtPageSurface::toPixels(double twips) const
{
    return twips * resolution() / kTwipsPerInch;
}

double QtPageSurface::toTwips(double pixels) const
{
    return pixels * kTwipsPerInch / resolution();
}

double QtPageSurface::paperWidth() const
{
    return device()->pageLayout().fullRect(QPageLayout::Point).width() * kTwipsPerPoint;
}

double QtPageSurface::printableHeight() const
{
    return device()->pageLayout().paintRect(QPageLayout::Point).height() * kTwipsPerPoint;
}

double QtPageSurface::textWidth(const QString &text) const
{
    return toTwips(m_metrics->horizontalAdvance(printable(text)));
}

double QtPageSurface::textHeight() const
{
    return toTwips(m_metrics->lineSpacing());
}

double QtPageSurface::columnWidth() const
{
    return m_columnWidth;
}

StoreError QtPageSurface::failure(const QString &reason) const
{
    // A printer has no file to name, so its error carries no path.
    if (!m_printer)
        return StoreError{QStringLiteral("write"), m_pdfPath, QStringLiteral("the PDF writer ") + reason};
    return StoreError{QStringLiteral("print"), QString(),
                      QStringLiteral("the printer \u201C%1\u201D %2").arg(m_printer->printerName(), reason)};
}

MaybeError QtPageSurface::startPage()
{
    if (!m_painter.isActive()) {
        if (!m_printer) {
            // The file takes its name only at the end; a name that cannot take it is told
            // now, with the system's reason, before any page is laid out. An earlier PDF
            // under the name stays as it is until the new one is complete. A link under
            // the name is replaced by the new file, never followed, so only the folder
            // must take it.
            const QByteArray name = QFile::encodeName(m_pdfPath);
            // A pipe, socket or device under the name is refused for what it is: the open
            // below would give it a reason of its own ("No such device or address") that
            // tells the user nothing.
            struct stat kind {};
            if (::lstat(name.constData(), &kind) == 0 && !S_ISREG(kind.st_mode) && !S_ISLNK(kind.st_mode)
                && !S_ISDIR(kind.st_mode))
                return StoreError{QStringLiteral("write"), m_pdfPath, QStringLiteral("it is not a regular file")};
            const int fd = ::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            else if (errno != ENOENT && errno != ELOOP)
                return StoreError::fromErrno(QStringLiteral("write"), m_pdfPath, errno);
            else if (::faccessat(AT_FDCWD, QFile::encodeName(QFileInfo(m_pdfPath).absolutePath()).constData(),
                                 W_OK | X_OK, AT_EACCESS)
                     != 0)
                return StoreError::fromErrno(QStringLiteral("write"), m_pdfPath, errno);
        }
        if (MaybeError error = m_document->begin())
            return error;
        if (!m_painter.begin(device()))
            return failure(QStringLiteral("could not start the document"));
        m_painter.setFont(m_font);
    } else if (!device()->newPage()) {
        return failure(QStringLiteral("could not start a new page"));
    }
    // A printer cannot reach the paper's edge; the PDF stands in for one and clips the
    // same way, so a rule drawn to the paper's width stops at the printable area's edge.
    const QSizeF printable(m_pdf->pageLayout().paintRectPixels(m_pdf->resolution()).size());
    m_painter.setClipRect(QRectF(QPointF(0, 0), printable));
    return std::nullopt;
}

void QtPageSurface::drawText(double x, double y, const QString &text)
{
    // The blank field after a short verse prints as hundreds of single blanks; they move
    // the print position but put no ink on paper, and drawing each would slow the list.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u' ' || c.isNull(); }))
        return;
    m_painter.drawText(QPointF(toPixels(x), toPixels(y) + m_metrics->ascent()), printable(text));
}

void QtPageSurface::drawLine(double x1, double y1, double x2, double y2, int widthPixels, const QColor &colour)
{
    const QPen text = m_painter.pen();
    m_painter.setPen(QPen(colour, widthPixels, Qt::SolidLine, Qt::FlatCap));
    m_painter.drawLine(QPointF(toPixels(x1), toPixels(y1)), QPointF(toPixels(x2), toPixels(y2)));
    m_painter.setPen(text);
}

MaybeError QtPageSurface::finish()
{
    if (!m_painter.end()) {
        m_document->discard();
        return failure(QStringLiteral("could not finish the document"));
    }
    if (MaybeError error = m_document->written(failure(QStringLiteral("left the file empty")))) {
        m_document->discard();
        return error;
    }
    if (!m_printer)
        return m_document->commit();
    const Expected<QString> spooled = m_document->spooled();
    MaybeError error = spooled ? sendToPrinter(*spooled) : MaybeError(spooled.error());
    m_document->discard();
    return error;
}

MaybeError QtPageSurface::sendToPrinter(const QString &document)
{
    // The print service knows the queue by its name alone, without the instance under
    // which a user may keep options of their own.
    const QByteArray queue = m_printer->printerName().section(u'/', 0, 0).toLocal8Bit();
    const QByteArray media = m_printer->pageLayout().pageSize().key().toUtf8();
    cups_option_t *options = nullptr;
    const int optionCount = cupsAddOption("media", media.constData(), 0, &options);
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.constData(), QFile::encodeName(document).constData(),
                                   "Favorite Morningquill", optionCount, options);
    cupsFreeOptions(optionCount, options);
    if (job == 0)
        return failure(QStringLiteral("did not take the document (%1)").arg(QString::fromUtf8(cupsLastErrorString())));
    return std::nullopt;
}

void QtPageSurface::abort()
{
    if (m_painter.isActive())
        m_painter.end();
    // The document reaches its file's name or the printer only when finished, so an
    // abandoned one leaves nothing anywhere.
    m_document->discard();
}

#include "print_list.h"

#include "host/host.h"
#include "print/printer.h"
#include "store/store.h"

#include <QFileInfo>

namespace {

// A fresh page with the column header is started before every seventh record from the
// 8th; from the 99th on the list runs on without headers.
bool startsPage(qint32 recordNo)
{
    return recordNo >= 8 && recordNo <= 99 && (recordNo - 1) % 7 == 0;
}

void printColumnHeader(Printer &printer)
{
    printer.print({Tab{13}, "Book", Tab{27}, "Chp", ":", "Vrs", Tab{40}, "Topic"});
}

// The rule is drawn along the top of the line the print position is on and leaves the
// line open; whatever prints next ends it.
void printRule(Printer &printer)
{
    printer.setLineWidth(5);
    printer.drawLine(0, printer.y(), printer.paperWidth(), printer.y(), QColor(Qt::black));
}

// The word being placed and what is left of the text, for the wrapping of one record.
struct WordState {
    QString word;
    QString rest;
};

void printText(Printer &printer, const QString &text)
{
    // The whole field is wrapped, trailing blanks included: each blank after the text is
    // an empty word that prints as one blank and may wrap into further lines of its own.
    WordState words{QString(), text};
    const double margin = printer.paperWidth() - printer.textWidth(QStringLiteral("ZZZZZZZZ"));
    while (!words.rest.isEmpty()) {
        words.word = nextWord(words.rest, QStringLiteral(" "));
        if (printer.textWidth(words.word) + printer.x() > margin)
            printer.print();
        printer.print({" ", words.word}, Printer::KeepLine);
    }
}

// A text may hold line breaks (an import or a list from elsewhere puts them there), but
// the list lays every text out on its own lines: each break, CR LF or either alone,
// prints as the blank between two words, so it wraps like one.
QString lineBreaksAsBlanks(QString text)
{
    if (!text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

// The user stopped the print: the job is thrown away, so nothing reaches the printer and
// no file is left half written.
StoreError cancelledPrint(Printer &printer)
{
    printer.abandon();
    return StoreError::cancelled(QStringLiteral("print"), QString());
}

QString failureMessage(const StoreError &error)
{
    // A printer is no file: its error names the printer in the reason instead.
    if (error.path.isEmpty())
        return QStringLiteral("Could not %1 the list: %2.").arg(error.action, error.reason);
    return error.message();
}

} // namespace

QString nextWord(QString &rest, const QString &delimiter)
{
    const qsizetype at = rest.indexOf(delimiter);
    if (at < 0) {
        QString word = rest;
        rest.clear();
        return word;
    }
    QString word = rest.left(at);
    rest = rest.mid(at + delimiter.size());
    return word;
}

void printPageHeader(Printer &printer)
{
    printer.newPage();
    for (int blank = 0; blank < 4; ++blank)
        printer.print();
    printColumnHeader(printer);
    printRule(printer);
    printer.print();
}

MaybeError printVerseListOn(Printer &printer, const Store &store, WorkProgress *progress)
{
    if (progress)
        progress->setTotal(store.recordCount());
    printer.setPaperSize(1);
    printer.setFontName(QStringLiteral("Arial"));
    printer.setFontSize(12);

    printer.print();
    printer.print({Tab{33}, "Favorite Morningquill"});
    printer.print({Tab{33}, "---------------------"});
    printer.print();
    printColumnHeader(printer);
    printRule(printer);
    printer.print();

    for (qint32 n = 1; n <= store.recordCount(); ++n) {
        if (progress && progress->cancelled())
            return cancelledPrint(printer);
        if (startsPage(n))
            printPageHeader(printer);
        const Expected<VerseRecord> read = store.read(n);
        if (!read) {
            printer.abandon();
            return read.error();
        }
        const VerseRecord &record = *read;
        printer.print({Tab{12}, lineBreaksAsBlanks(record.book.text()), record.chapter, ":", record.verse, Tab{40},
                       "Topic: ", lineBreaksAsBlanks(record.topic.text())});
        printer.print();
        printText(printer, lineBreaksAsBlanks(record.text.text()));
        printRule(printer);
        printer.print();
        if (progress)
            progress->setDone(n);
    }

    // Ending the document sends it; a Cancel after the last record still stops that.
    if (progress && progress->cancelled())
        return cancelledPrint(printer);
    printer.newPage();
    return printer.endDocument();
}

void printVerseList(Host &host, PrinterFactory &printers, const Store &store)
{
    if (host.workRunning())
        return;
    host.setBusy(nullptr, true);
    const std::unique_ptr<Printer> printer = printers.openPrinter(store.pdfPath());
    if (!printer) {
        host.setBusy(nullptr, false);
        return;
    }
    MaybeError error;
    host.runLongWork(QStringLiteral("Printing the list..."), Host::WorkLength::Seconds,
                     [&](WorkProgress &progress) { error = printVerseListOn(*printer, store, &progress); });
    host.setBusy(nullptr, false);

    if (error && error->wasCancelled())
        return;
    if (error) {
        host.messageBox(failureMessage(*error) + QStringLiteral("\nThe list was not printed."));
        return;
    }
    if (!printer->outputFile().isEmpty())
        host.messageBox(QStringLiteral("There is no printer on this computer, so the list was saved as a PDF "
                                       "file:\n%1")
                            .arg(QFileInfo(printer->outputFile()).absoluteFilePath()));
}

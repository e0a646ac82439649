#include "print_list.h"

#include "host/host.h"
#include "print/printer.h"
#include "store/store_state.h"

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
    printer.Print({Tab{13}, "Book", Tab{27}, "Chp", ":", "Vrs", Tab{40}, "Topic"});
}

// The rule is drawn along the top of the line the print position is on and leaves the
// line open; whatever prints next ends it.
void printRule(Printer &printer)
{
    printer.DrawWidth(5);
    printer.Line(0, printer.CurrentY(), printer.Width(), printer.CurrentY(), QColor(Qt::black));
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
    const double margin = printer.Width() - printer.TextWidth(QStringLiteral("ZZZZZZZZ"));
    while (!words.rest.isEmpty()) {
        words.word = NextWord(words.rest, QStringLiteral(" "));
        if (printer.TextWidth(words.word) + printer.CurrentX() > margin)
            printer.Print();
        printer.Print({" ", words.word}, Printer::KeepLine);
    }
}

QString failureMessage(const StoreError &error)
{
    // A printer is no file: its error names the printer in the reason instead.
    if (error.path.isEmpty())
        return QStringLiteral("Could not %1 the list: %2.").arg(error.action, error.reason);
    return error.message();
}

} // namespace

QString NextWord(QString &rest, const QString &delimiter)
{
    const qsizetype at = rest.indexOf(delimiter);
    if (at < 0) {
        QString word = rest;
        rest.clear();
        return word;
    }
    QString word = rest.left(at);
    rest = rest.mid(at + 1);
    return word;
}

void PrintPageHeader(Printer &printer)
{
    printer.NewPage();
    for (int blank = 0; blank < 4; ++blank)
        printer.Print();
    printColumnHeader(printer);
    printRule(printer);
    printer.Print();
}

MaybeError printVerseListOn(Printer &printer, StoreState &state, WorkProgress *progress)
{
    if (progress)
        progress->setTotal(state.RecordCount);
    printer.PaperSize(1);
    printer.FontName(QStringLiteral("Arial"));
    printer.FontSize(12);

    printer.Print();
    printer.Print({Tab{33}, "Favorite Morningquill"});
    printer.Print({Tab{33}, "---------------------"});
    printer.Print();
    printColumnHeader(printer);
    printRule(printer);
    printer.Print();

    for (qint32 n = 1; n <= state.RecordCount; ++n) {
        if (startsPage(n))
            PrintPageHeader(printer);
        if (MaybeError error = state.readCurrent(n)) {
            printer.KillDoc();
            return error;
        }
        const VerseRecord &record = state.CurrentRecord;
        printer.Print({Tab{12}, record.Book.text(), record.Chapter, ":", record.Verse, Tab{40}, "Topic: ",
                       record.Topic.text()});
        printer.Print();
        printText(printer, record.Text.text());
        printRule(printer);
        printer.Print();
        if (progress)
            progress->setDone(n);
    }

    printer.NewPage();
    return printer.EndDoc();
}

void PrintVerseList(Host &host, StoreState &state)
{
    if (host.workRunning())
        return;
    host.setBusy(nullptr, true);
    const std::unique_ptr<Printer> printer = host.openPrinter();
    if (!printer) {
        host.setBusy(nullptr, false);
        return;
    }
    MaybeError error;
    host.runLongWork(QStringLiteral("Printing the list..."),
                     [&](WorkProgress &progress) { error = printVerseListOn(*printer, state, &progress); });
    host.setBusy(nullptr, false);

    if (error) {
        host.messageBox(failureMessage(*error) + QStringLiteral("\nThe list was not printed."));
        return;
    }
    if (!printer->outputFile().isEmpty())
        host.messageBox(QStringLiteral("There is no printer on this computer, so the list was saved as a PDF "
                                       "file:\n%1")
                            .arg(QFileInfo(printer->outputFile()).absoluteFilePath()));
}

#pragma once

#include "store/store_error.h"

#include <QString>

class Host;
class WorkProgress;
class Printer;
class PrinterFactory;
class Store;

// Prints the whole list, record by record in file order, on a job that `printers` opens:
// the default printer, or "Pellan.pdf" beside the list when there is none. It tells the
// user where the file went or why the list could not be printed. The list is only read.
// The busy pointer covers the whole screen while it prints, and a long list prints as the
// host's long work, with its progress shown; a print cancelled there sends nothing and
// says nothing. Nothing happens while other long work runs.
void printVerseList(Host &host, PrinterFactory &printers, const Store &store);

// The layout of the list on an open print job, without the busy pointer and messages.
// The job is ended with endDocument(), or abandoned when a record cannot be read. The
// records printed so far are reported to `progress`, when given, out of recordCount();
// when the progress says the user cancelled, the job is abandoned before the next record
// (or before it is sent) and StoreError::cancelled() is returned.
MaybeError printVerseListOn(Printer &printer, const Store &store, WorkProgress *progress = nullptr);

// Starts a new page with four blank lines, the column header and a rule.
void printPageHeader(Printer &printer);

// Returns the part of `rest` before the first `delimiter` and leaves in `rest` what follows
// it; without a delimiter the word is all of `rest` and `rest` becomes empty.
QString nextWord(QString &rest, const QString &delimiter);

#include "bench_host.h"
#include "cases.h"

#include "print/print_list.h"
#include "store/store.h"
#include "store/verse_pick.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace {

// The pages of a PDF file: its page objects, which Qt's writer marks "/Type /Page".
int pdfPages(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    return static_cast<int>(QString::fromLatin1(file.readAll()).count(page));
}

void printListWork(benchmark::State &state, const VerseList &list)
{
    // The PDF goes beside the list, on the disk the program's folder is on.
    BenchHost host(list.folder);
    Store store(Store::listPathIn(list.folder));
    if (MaybeError error = store.open()) {
        state.SkipWithError(error->message().toStdString().c_str());
        return;
    }
    const QString pdf = store.pdfPath();
    for (auto _ : state) {
        // What the editor's Print button does on a machine without a printer.
        printVerseList(host, host, store);
        state.PauseTiming();
        const bool saved = host.messages.size() == 1 && host.messages.first().contains(QStringLiteral("PDF"));
        host.messages.clear();
        state.ResumeTiming();
        if (!saved) {
            state.SkipWithError("the list was not saved as a PDF file");
            break;
        }
    }
    state.counters["pages"] = pdfPages(pdf);
}

std::string pagesPerSecond(const RowFigures &figures)
{
    const auto pages = figures.counters.find("pages");
    if (pages == figures.counters.end() || figures.ours <= 0)
        return {};
    char text[96];
    std::snprintf(text, sizeof text, "%.0f pages, %.0f pages per second", pages->second,
                  pages->second / figures.ours);
    return text;
}

// The process's resident memory now, in MiB, from the kernel's count of its pages.
double residentMiB()
{
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    long size = 0;
    long resident = 0;
    const bool read = std::fscanf(statm, "%ld %ld", &size, &resident) == 2;
    std::fclose(statm);
    return read ? static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0)
                : 0;
}

// The print of printListWork, with the memory taken as the first record has printed
// and as the last one has, before the document is ended: what grows in between grows
// with the list.
void printMemoryWork(benchmark::State &state, const VerseList &list)
{
    BenchHost host(list.folder);
    Store store(Store::listPathIn(list.folder));
    if (MaybeError error = store.open()) {
        state.SkipWithError(error->message().toStdString().c_str());
        return;
    }
    std::atomic<double> atStart{0};
    std::atomic<double> atEnd{0};
    host.onProgress = [&](qint64 done, qint64 total) {
        if (done == 1)
            atStart = residentMiB();
        if (done == total)
            atEnd = residentMiB();
    };
    for (auto _ : state) {
        printVerseList(host, host, store);
        state.PauseTiming();
        const bool saved = host.messages.size() == 1 && host.messages.first().contains(QStringLiteral("PDF"));
        host.messages.clear();
        state.ResumeTiming();
        if (!saved) {
            state.SkipWithError("the list was not saved as a PDF file");
            break;
        }
    }
    state.counters["start MiB"] = atStart.load();
    state.counters["end MiB"] = atEnd.load();
}

std::string memoryAtStartAndEnd(const RowFigures &figures)
{
    const auto start = figures.counters.find("start MiB");
    const auto end = figures.counters.find("end MiB");
    if (start == figures.counters.end() || end == figures.counters.end())
        return {};
    char text[96];
    std::snprintf(text, sizeof text, "resident %.1f MiB at the first record, %.1f MiB at the last (%+.1f)",
                  start->second, end->second, end->second - start->second);
    return text;
}

} // namespace

BenchCase printMemoryCase()
{
    BenchCase c;
    c.key = "print-memory";
    c.title = "PrintVerseList into a PDF file: the memory at its start and its end";
    c.ours = printMemoryWork;
    c.sizes = {100000};
    c.note = memoryAtStartAndEnd;
    c.repetitions = 1;
    return c;
}

BenchCase printListCase()
{
    BenchCase c;
    c.key = "print";
    c.title = "printVerseList into a PDF file (no printer), the message included";
    c.ours = printListWork;
    c.sizes = {299};
    c.note = pagesPerSecond;
    return c;
}

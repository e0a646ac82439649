#include "bench_host.h"
#include "cases.h"

#include "print/print_list.h"
#include "store/store.h"
#include "store/verse_pick.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cstdio>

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
        printVerseList(host, store);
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

} // namespace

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

#include "cases.h"
#include "table.h"

#include <QApplication>
#include <QFile>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <set>
#include <string>
#include <vector>

// Runs every case of benchCases() beside its reference and prints one table. Options of
// its own:
//   --markdown                     the table as Markdown, for the documentation
//   --write-list RECORDS FILE      writes a generated list and exits, for the
//                                  whole-program figures of scripts/bench
//   --sample KIND                  one whole-program sample in the current folder
//                                  (bench/samples.cpp), printed as wall and CPU seconds
// and every --benchmark_* option of the library (a filter, the number of repetitions, a
// JSON file of every run with --benchmark_out=FILE).
int main(int argc, char *argv[])
{
    // Cases that drive windows do so without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    if (argc == 3 && std::strcmp(argv[1], "--sample") == 0)
        return runSample(argv[2]);

    if (argc == 4 && std::strcmp(argv[1], "--write-list") == 0) {
        QFile file(QString::fromLocal8Bit(argv[3]));
        const QByteArray bytes = generateVerseList(static_cast<qint32>(std::atol(argv[2])));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()
            || !file.flush()) {
            std::cerr << "morningquill_bench: cannot write " << argv[3] << '\n';
            return 2;
        }
        return 0;
    }

    // Repetitions of every benchmark are shuffled together, so a slow moment of the
    // machine falls on both sides of a ratio rather than on one.
    std::vector<std::string> defaults = {"--benchmark_enable_random_interleaving=true",
                                         "--benchmark_repetitions=9", "--benchmark_min_time=0.1"};
    auto style = TableReporter::Style::Plain;
    std::vector<char *> args = {argv[0]};
    for (std::string &flag : defaults)
        args.push_back(flag.data());
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--markdown") == 0)
            style = TableReporter::Style::Markdown;
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;

    try {
        const std::vector<BenchCase> cases = benchCases();
        TableReporter reporter(cases);

        // Every list is written before the first timing, so no case pays for making one
        // and each file is in the page cache when it is read.
        std::set<qint32> sizes;
        for (const BenchCase &bench : cases)
            sizes.insert(bench.sizes.begin(), bench.sizes.end());
        for (qint32 records : sizes)
            verseList(records);

        for (std::size_t index = 0; index < cases.size(); ++index) {
            const BenchCase &bench = cases[index];
            for (qint32 records : bench.sizes) {
                auto add = [&](TableReporter::Side side, const Workload &work) {
                    const std::string name = reporter.registerName(index, side, records);
                    benchmark::internal::Benchmark *benchmark = benchmark::RegisterBenchmark(
                        name.c_str(), [work, records](benchmark::State &state) { work(state, verseList(records)); });
                    benchmark->UseRealTime();
                    if (bench.repetitions > 0)
                        benchmark->Repetitions(bench.repetitions);
                };
                add(TableReporter::Side::Ours, bench.ours);
                if (bench.reference)
                    add(TableReporter::Side::Reference, bench.reference);
            }
        }

        benchmark::RunSpecifiedBenchmarks(&reporter);
        const bool passed = reporter.printTable(std::cout, style);
        benchmark::Shutdown();
        return passed ? 0 : 1;
    } catch (const std::exception &error) {
        std::cerr << "morningquill_bench: " << error.what() << '\n';
        return 2;
    }
}

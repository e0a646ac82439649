#pragma once

#include "verse_lists.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// A measured workload: runs `state`'s loop over a list that is already on disk.
using Workload = std::function<void(benchmark::State &state, const VerseList &list)>;

// The medians one row of the table is made of, in seconds per iteration.
struct RowFigures {
    qint32 records = 0;
    double ours = 0;
    double reference = 0; // 0 when the case has no reference
    // The user counters the workload set (per iteration), e.g. pages printed.
    std::map<std::string, double> counters;
};

// One row group of the table: a workload of the program beside a reference workload that
// sets its floor, both timed in the same run at each list size. The ratio is ours over the
// reference, from the medians of the repetitions.
struct BenchCase {
    // Short and unique; names the benchmarks ("startup/ours/32767") for --benchmark_filter.
    std::string key;
    std::string title;
    std::string referenceTitle;
    Workload ours;
    // May be empty: the row then shows the time alone.
    Workload reference;
    // The list sizes the case runs at.
    std::vector<qint32> sizes = standardSizes();
    // The largest ratio allowed, by list size; a size without a bar is reported only.
    std::map<qint32, double> bars;
    // Bars on how the case's own time grows with the list: ours at `records` over ours at
    // `base`, both measured in this run, at most `bar`. Each makes one more row.
    struct ScaleBar {
        qint32 records;
        qint32 base;
        double bar;
    };
    std::vector<ScaleBar> scaleBars;
    // An extra figure for the row's last column, e.g. a speed-up or pages per second.
    std::function<std::string(const RowFigures &)> note;
    // How often each benchmark of the case runs; 0 leaves it to the run's options. A case
    // that takes most of a minute a run and measures no time runs once.
    int repetitions = 0;

    static std::vector<qint32> standardSizes() { return {299, 5000, 32767, 100000}; }
};

// Every case, in the order the table shows them.
std::vector<BenchCase> benchCases();

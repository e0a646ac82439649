#pragma once

#include "bench_case.h"

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

// Collects every repetition of every case and prints the one table of the run: each case
// at each size beside its reference, the ratio of their medians and the verdict against
// the bar. The benchmark library's own per-run lines are not shown.
class TableReporter final : public benchmark::BenchmarkReporter {
public:
    enum class Side { Ours, Reference };
    enum class Style { Plain, Markdown };

    explicit TableReporter(const std::vector<BenchCase> &cases);

    // The benchmark name a case's workload is registered under, e.g. "startup/ours/299".
    std::string registerName(std::size_t caseIndex, Side side, qint32 records);

    bool ReportContext(const Context &context) override;
    void ReportRuns(const std::vector<Run> &runs) override;

    // Prints the table; returns false when a bar was missed or a workload failed.
    bool printTable(std::ostream &out, Style style) const;

private:
    struct Sample {
        std::vector<double> seconds;
        std::map<std::string, std::vector<double>> counters;
        std::string error;
    };
    struct Key {
        std::size_t caseIndex;
        Side side;
        qint32 records;
    };

    const std::vector<BenchCase> &m_cases;
    std::map<std::string, Key> m_names;
    std::map<std::tuple<std::size_t, int, qint32>, Sample> m_samples;
    int m_cores = 0;
};

/*
 * Collects the timings of a benchmark run and turns them into a table that sets each case beside
 * its reference. registerName() hands out run names and remembers what they stand for,
 * ReportRuns() uses them to file the seconds of each repetition under case, side and size, and
 * printTable() takes the medians and judges them against the bars. Names must therefore be
 * registered before runs are reported, and printing comes last. Progress goes to std::cerr, apart
 * from the stream the table is written to.
 */
#include "table.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace {

// Works on a copy, so sorting leaves the caller's samples in their order. {4, 1, 3} gives 3 and
// {4, 1, 3, 2} gives 2.5; no values give 0, which the table shows as "-".
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::string formatSeconds(double seconds)
{
    char text[32];
    if (seconds <= 0)
        return "-";
    if (seconds < 1e-3)
        std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
    else if (seconds < 1)
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

std::string formatRecords(qint32 records)
{
    const std::string digits = std::to_string(records);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits left, itself included, are a multiple of
        // three: in 32767 that is at i = 2, giving 32,767.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string formatRatio(double ratio)
{
    char text[32];
    // Two decimals would show 0.0123 as 0.01x, so ratios below 0.1 get four.
    std::snprintf(text, sizeof text, ratio < 0.1 ? "%.4fx" : "%.2fx", ratio);
    return text;
}

} // namespace

TableReporter::TableReporter(const std::vector<BenchCase> &cases)
    : m_cases(cases)
{
}

std::string TableReporter::registerName(std::size_t caseIndex, Side side, qint32 records)
{
    const std::string name = m_cases[caseIndex].key + (side == Side::Ours ? "/ours/" : "/reference/")
        + std::to_string(records);
    // ReportRuns() finds its way back to the case through this entry alone, so the benchmark has
    // to be registered under exactly the returned name, such as "startup/ours/32767".
    m_names.emplace(name, Key{caseIndex, side, records});
    return name;
}

bool TableReporter::ReportContext(const Context &context)
{
    m_cores = context.cpu_info.num_cpus;
    std::cerr << "Timing every case beside its reference";
    return true;
}

void TableReporter::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &run : runs) {
        // Repetitions also bring aggregate rows such as mean and deviation; counting those as
        // samples would distort the medians taken here.
        if (run.run_type != Run::RT_Iteration)
            continue;
        const auto found = m_names.find(run.run_name.function_name);
        if (found == m_names.end())
            continue;
        const Key &key = found->second;
        Sample &sample = m_samples[{key.caseIndex, static_cast<int>(key.side), key.records}];
        // A failed repetition leaves its message but no time, and a later failure replaces the
        // message.
        if (run.error_occurred) {
            sample.error = run.error_message;
            continue;
        }
        // The accumulated time covers all iterations of the run: 0.5 s over 1000 iterations is
        // stored as 0.0005 s.
        if (run.iterations > 0)
            sample.seconds.push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
        for (const auto &[name, counter] : run.counters)
            sample.counters[name].push_back(counter.value);
    }
    std::cerr << '.' << std::flush;
}

bool TableReporter::printTable(std::ostream &out, Style style) const
{
    std::cerr << '\n';
    bool allPassed = true;
    const std::vector<std::string> header = {"case", "records", "ours", "reference", "ratio", "bar", "result", "note"};
    std::vector<std::vector<std::string>> rows;

    for (std::size_t index = 0; index < m_cases.size(); ++index) {
        const BenchCase &bench = m_cases[index];
        for (qint32 records : bench.sizes) {
            const auto ours = m_samples.find({index, static_cast<int>(Side::Ours), records});
            if (ours == m_samples.end())
                continue; // filtered out of this run
            const auto reference = m_samples.find({index, static_cast<int>(Side::Reference), records});

            RowFigures figures;
            figures.records = records;
            figures.ours = median(ours->second.seconds);
            if (reference != m_samples.end())
                figures.reference = median(reference->second.seconds);
            for (const auto &[name, values] : ours->second.counters)
                figures.counters[name] = median(values);

            std::string error = ours->second.error;
            if (error.empty() && reference != m_samples.end())
                error = reference->second.error;

            const auto bar = bench.bars.find(records);
            // A side without samples has a median of 0, so the division needs both sides above it.
            const bool hasRatio = figures.ours > 0 && figures.reference > 0;
            const double ratio = hasRatio ? figures.ours / figures.reference : 0;
            // A size without a bar stays "report" and cannot fail the table. With one, 2.8 ms
            // against 2 ms is 1.4 and passes a bar of 1.5, while a missing ratio counts as FAIL.
            std::string result = "report";
            if (!error.empty())
                result = "ERROR";
            else if (bar != bench.bars.end())
                result = hasRatio && ratio <= bar->second ? "PASS" : "FAIL";
            if (result == "FAIL" || result == "ERROR")
                allPassed = false;

            std::string note = error.empty() ? (bench.note ? bench.note(figures) : std::string()) : error;
            rows.push_back({bench.key, formatRecords(records), formatSeconds(figures.ours),
                            formatSeconds(figures.reference), hasRatio ? formatRatio(ratio) : "-",
                            bar != bench.bars.end() ? "<= " + formatRatio(bar->second) : "-", result, note});
        }
        // These rows compare a case with itself at two sizes, so the reference column holds the
        // time at the base size. For 100000 records over 32767 the note gives 3.05x as linear
        // growth.
        for (const BenchCase::ScaleBar &scale : bench.scaleBars) {
            const auto top = m_samples.find({index, static_cast<int>(Side::Ours), scale.records});
            const auto base = m_samples.find({index, static_cast<int>(Side::Ours), scale.base});
            if (top == m_samples.end() || base == m_samples.end())
                continue;
            const double topTime = median(top->second.seconds);
            const double baseTime = median(base->second.seconds);
            const bool failed = !top->second.error.empty() || !base->second.error.empty();
            const double ratio = baseTime > 0 ? topTime / baseTime : 0;
            // A base time of 0 leaves the ratio at 0, which would meet the bar, so the base is
            // checked again here.
            const std::string result = failed ? "ERROR" : (baseTime > 0 && ratio <= scale.bar ? "PASS" : "FAIL");
            if (result != "PASS")
                allPassed = false;
            char linear[64];
            std::snprintf(linear, sizeof linear, "ours over ours; linear is %.2fx",
                          static_cast<double>(scale.records) / scale.base);
            rows.push_back({bench.key, formatRecords(scale.records) + " / " + formatRecords(scale.base),
                            formatSeconds(topTime), formatSeconds(baseTime), formatRatio(ratio),
                            "<= " + formatRatio(scale.bar), result, linear});
        }
    }

    out << "Morningquill benchmarks, " << QDate::currentDate().toString(Qt::ISODate).toStdString() << ", "
        << m_cores << " cores. Release build, warm page cache, wall time per run, medians of the repetitions.\n\n";
    for (const BenchCase &bench : m_cases)
        out << (style == Style::Markdown ? "- `" : "  ") << bench.key << (style == Style::Markdown ? "`: " : ": ")
            << bench.title << (bench.referenceTitle.empty() ? "" : ", against " + bench.referenceTitle) << '\n';
    out << '\n';

    // Widths come from the finished rows, so nothing can be printed until all of them are built.
    std::vector<std::size_t> widths(header.size());
    for (std::size_t c = 0; c < header.size(); ++c) {
        widths[c] = header[c].size();
        for (const auto &row : rows)
            widths[c] = std::max(widths[c], row[c].size());
    }
    // Names left, figures right, so the digits line up.
    auto printRow = [&](const std::vector<std::string> &cells) {
        std::ostringstream line;
        if (style == Style::Markdown)
            line << "| ";
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const bool left = c == 0 || c >= 6;
            line << (left ? std::left : std::right) << std::setw(static_cast<int>(widths[c])) << cells[c];
            if (c + 1 < cells.size())
                line << (style == Style::Markdown ? " | " : "  ");
        }
        std::string text = line.str();
        if (style == Style::Markdown)
            text += " |";
        else
            text.erase(text.find_last_not_of(' ') + 1);
        out << text << '\n';
    };
    printRow(header);
    if (style == Style::Markdown) {
        std::vector<std::string> rule;
        // The colon right-aligns a Markdown column, matching the padding in printRow(). One
        // character after width - 1 dashes fills the column exactly.
        for (std::size_t c = 0; c < header.size(); ++c)
            rule.push_back(std::string(widths[c] - 1, '-') + (c == 0 || c >= 6 ? "-" : ":"));
        printRow(rule);
    }
    for (const auto &row : rows)
        printRow(row);
    return allPassed;
}

#pragma once
// The console reporter every benchmark program prints its ratios with: it
// keeps each benchmark's time per iteration, the median of the repetitions
// under --benchmark_repetitions, else the single run's.

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            // A repetition's run comes before its aggregates; the median,
            // reported last, replaces it.
            if (run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
            else if (run.aggregate_name == "median")
                times[run.run_name.str()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints what the layer's time is to the raw time, when both ran.
    void PrintRatio(const std::string& layer, const std::string& raw, const char* what) const
    {
        const auto l = times.find(layer), r = times.find(raw);
        if (l != times.end() && r != times.end() && r->second > 0)
            std::printf("\n%s, layer time / raw SQLite time: %.2f\n", what, l->second / r->second);
    }
};

/*
 * Gathers each benchmark's figures as the library reports them, then sets pairs of them side by
 * side in a printed table. ReportRuns fills maps keyed by run name while still passing all runs to
 * the console, and PrintComparisons looks its rows up in the map of times. The benchmarks must
 * therefore have run with this reporter before the table is printed.
 */
#include "bench/comparison_reporter.h"

#include <cstdio>

#include <unistd.h>

namespace vizizovive::bench {

ComparisonReporter::ComparisonReporter()
    : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_None) {}

void ComparisonReporter::ReportRuns(const std::vector<Run> &runs) {
    // With repetitions the median stands for the benchmark; without, the one run does.
    for (const Run &run : runs) {
        // A failed run leaves no time behind, so a row naming it prints "not run" unless another
        // run recorded that name.
        if (run.error_occurred) {
            continue;
        }
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        // Single repetitions and the other aggregates, such as the mean, are dropped here.
        if (!median && (run.run_type != Run::RT_Iteration || run.repetitions > 1)) {
            continue;
        }
        // The run name carries no "_median" suffix, so rows match with or without repetitions.
        const std::string name = run.run_name.str();
        // Reported in the benchmark's own unit, which differs between benchmarks.
        realTimes[name] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        auto items = run.counters.find("items_per_second");
        if (items != run.counters.end()) {
            itemRates[name] = items->second;
        }
        auto ratio = run.counters.find("ours_over_floor");
        if (ratio != run.counters.end()) {
            ownRatios[name] = ratio->second;
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

int PrintComparisons(const ComparisonReporter &results, const std::vector<Comparison> &rows) {
    const auto &times = results.Times();
    int missed = 0;
    std::printf("\n%-44s %-34s %-34s %9s  %-10s %s\n", "what", "ours", "peer", "ratio", "target",
                "");
    for (const Comparison &row : rows) {
        auto ours = times.find(row.ours), peer = times.find(row.peer);
        if (ours == times.end() || peer == times.end()) {
            std::printf("%-44s %-34s %-34s %9s\n", row.what.c_str(), row.ours.c_str(),
                        row.peer.c_str(), "not run");
            // Counts as a miss even for a row without a target.
            ++missed;
            continue;
        }
        double ratio = 0;
        std::string target = "-";
        bool met = true;
        if (row.goal == Comparison::Goal::TimesOnly) {
            ratio = ours->second / peer->second;
        } else if (row.goal == Comparison::Goal::WithinOfPeer) {
            ratio = ours->second / peer->second;
            // Only the printed text is cut: 1.255 shows as "1.25", while the test uses the full
            // value.
            target = "<= " + std::to_string(row.target).substr(0, 4);
            met = ratio <= row.target;
        } else {
            // Peer over ours, so 2 ms against our 0.5 ms gives 4.00; Goal::None keeps met true.
            ratio = peer->second / ours->second;
            if (row.goal == Comparison::Goal::OursFaster) {
                target = ">= " + std::to_string(row.target).substr(0, 4);
                met = ratio >= row.target;
            }
        }
        missed += met ? 0 : 1;
        std::printf("%-44s %-34s %-34s %9.2f  %-10s %s\n", row.what.c_str(), row.ours.c_str(),
                    row.peer.c_str(), ratio, target.c_str(),
                    row.goal == Comparison::Goal::None || row.goal == Comparison::Goal::TimesOnly
                        ? ""
                        : (met ? "met" : "MISSED"));
    }
    return missed;
}

}  // namespace vizizovive::bench

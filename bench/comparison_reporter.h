// Collects the benchmark results and prints one table of ours against each peer.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace vizizovive::bench {

// A row: our benchmark against a peer's (or a floor's), and what the ratio must be.
struct Comparison {
    std::string what;
    std::string ours;
    std::string peer;
    // OursFaster: peer time / our time >= target; WithinOfPeer: our time / peer time <= target;
    // TimesOnly: our time / peer time, without a target (beside rows of WithinOfPeer); None:
    // peer time / our time, without a target.
    enum class Goal { OursFaster, WithinOfPeer, TimesOnly, None } goal;
    double target;
};

class ComparisonReporter : public benchmark::ConsoleReporter {
  public:
    // Colours only on a terminal.
    ComparisonReporter();
    void ReportRuns(const std::vector<Run> &runs) override;
    // Seconds per iteration of each benchmark, by name.
    const std::map<std::string, double> &Times() const { return realTimes; }
    const std::map<std::string, double> &ItemsPerSecond() const { return itemRates; }
    // The ratio that a benchmark measured itself ("ours_over_floor"), by name.
    const std::map<std::string, double> &OwnRatios() const { return ownRatios; }

  private:
    std::map<std::string, double> realTimes;
    std::map<std::string, double> itemRates;
    std::map<std::string, double> ownRatios;
};

// Prints the table; returns the number of targets missed.
int PrintComparisons(const ComparisonReporter &results, const std::vector<Comparison> &rows);

}  // namespace vizizovive::bench

// The summary of vizizovive batch: result codes, failed inputs with their reasons, skipped
// entries, as a table on standard error (a report) or one JSON object on standard output.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "tools/batch_inputs.h"

namespace vizizovive::tools {

struct Summary {
    std::map<int, std::size_t> counts;  // by result; -1 for inputs not converted
    std::size_t failed = 0;
    std::size_t notConverted = 0;
    std::size_t kept = 0;
    std::size_t picturesKept = 0;  // converted with the seal picture embedded unchanged
    std::size_t filtered = 0;      // skipped entries that --include and --exclude left out
};

Summary Summarize(const std::vector<Job> &jobs);

// How the batch ended: its time, the signal that interrupted it (or 0), the system's cause that
// stopped it (or ""), and whether the filtered inputs are listed.
struct Ending {
    double elapsed = 0;
    int signal = 0;
    std::string stoppedBy;
    bool listFiltered = false;
    bool listFailures = false;  // -v: every failed input on a line of its own
};

// Failures of one cause: the same result, the same closing words of the reason (the system's,
// where it gave one: "No space left on device" whatever the file), the same hint. The summary
// gives each cause once, and a run of one cause stops the batch.
std::string FailureCause(const ResultReport &report);

// Every failed input with its report, a line each, to the file (--failures).
void WriteFailures(const Inputs &inputs, const std::string &path);

void PrintSummary(const Inputs &inputs, const Summary &summary, const Ending &ending);
void PrintJsonSummary(const Inputs &inputs, const Summary &summary, const Ending &ending);

}  // namespace vizizovive::tools

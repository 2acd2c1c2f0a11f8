// The summary of vizizovive batch: result codes, failed inputs with their reasons, skipped
// entries, as a table or one JSON object.
#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "tools/batch_inputs.h"

namespace vizizovive::tools {

struct Summary {
    std::map<int, std::size_t> counts;  // by result; -1 for inputs not converted
    std::size_t failed = 0;
    std::size_t notConverted = 0;
};

Summary Summarize(const std::vector<Job> &jobs);

// signal: the signal that interrupted the batch, or 0.
void PrintSummary(const Inputs &inputs, const Summary &summary, double elapsed, int signal);
void PrintJsonSummary(const Inputs &inputs, const Summary &summary, double elapsed, int signal);

}  // namespace vizizovive::tools

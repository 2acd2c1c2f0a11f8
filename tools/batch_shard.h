// batch --shard: one task's share of a batch that many tasks of a job runner (a Kubernetes
// Indexed Job, a Slurm array) run over one input tree, so that every input is converted by
// exactly one of them.
#pragma once

#include <cstddef>
#include <string>

#include "tools/batch_inputs.h"

namespace vizizovive::tools {

struct Shard {
    std::size_t index = 0;  // from 0
    std::size_t count = 1;
};

// "K/N" (K from 0 to N-1), "auto/N" or "auto": K from JOB_COMPLETION_INDEX (Kubernetes) or
// SLURM_ARRAY_TASK_ID less SLURM_ARRAY_TASK_MIN (Slurm), N from the option or
// SLURM_ARRAY_TASK_COUNT. A UsageError says what is missing or wrong.
Shard ParseShard(const std::string &text);

// Keeps the jobs whose output path below the output folder falls in the shard, by a hash that
// every task computes alike; returns how many went to the other shards.
std::size_t KeepShard(Inputs &inputs, const Shard &shard, const std::string &outputFolder);

}  // namespace vizizovive::tools

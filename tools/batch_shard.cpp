#include "tools/batch_shard.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "tools/commands.h"

namespace vizizovive::tools {

namespace {

// A number of the option or of the job runner's environment; false for anything else.
bool ParseCount(const std::string &text, std::size_t &value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 9) {
        return false;
    }
    value = static_cast<std::size_t>(std::strtoul(text.c_str(), nullptr, 10));
    return true;
}

std::string Environment(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr ? value : "";
}

// This task's index from the job runner's environment.
std::size_t IndexFromRunner() {
    std::size_t index = 0;
    if (ParseCount(Environment("JOB_COMPLETION_INDEX"), index)) {
        return index;
    }
    std::size_t lowest = 0;
    if (ParseCount(Environment("SLURM_ARRAY_TASK_ID"), index)) {
        if (ParseCount(Environment("SLURM_ARRAY_TASK_MIN"), lowest) && lowest <= index) {
            return index - lowest;
        }
        return index;
    }
    throw UsageError(
        "--shard auto: neither JOB_COMPLETION_INDEX (a Kubernetes Indexed Job) nor "
        "SLURM_ARRAY_TASK_ID (a Slurm array) says which task this is; give K/N");
}

// FNV-1a over the path's bytes: the same on every machine and in every task.
std::uint64_t StableHash(const std::string &text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char byte : text) {
        hash = (hash ^ byte) * 1099511628211ull;
    }
    return hash;
}

}  // namespace

Shard ParseShard(const std::string &text) {
    const std::string::size_type slash = text.find('/');
    const std::string first = text.substr(0, slash);
    const std::string second = slash == std::string::npos ? "" : text.substr(slash + 1);
    Shard shard;
    if (slash == std::string::npos ? first != "auto"
                                   : !ParseCount(second, shard.count) || shard.count == 0) {
        throw UsageError("--shard takes K/N (K from 0 to N-1), auto/N or auto, not " + text);
    }
    if (slash == std::string::npos &&
        !ParseCount(Environment("SLURM_ARRAY_TASK_COUNT"), shard.count)) {
        throw UsageError(
            "--shard auto: SLURM_ARRAY_TASK_COUNT does not say how many tasks "
            "there are; give auto/N");
    }
    if (first == "auto") {
        shard.index = IndexFromRunner();
    } else if (!ParseCount(first, shard.index)) {
        throw UsageError("--shard takes K/N (K from 0 to N-1), auto/N or auto, not " + text);
    }
    if (shard.index >= shard.count) {
        throw UsageError("--shard " + text + ": task " + std::to_string(shard.index) +
                         " is not one of the " + std::to_string(shard.count) +
                         " (they count from 0)");
    }
    return shard;
}

std::size_t KeepShard(Inputs &inputs, const Shard &shard, const std::string &outputFolder) {
    const std::filesystem::path folder(outputFolder);
    const auto others = std::remove_if(inputs.jobs.begin(), inputs.jobs.end(), [&](const Job &job) {
        const std::string relative = job.output.lexically_relative(folder).generic_string();
        return StableHash(relative) % shard.count != shard.index;
    });
    const std::size_t left = static_cast<std::size_t>(inputs.jobs.end() - others);
    inputs.jobs.erase(others, inputs.jobs.end());
    return left;
}

}  // namespace vizizovive::tools

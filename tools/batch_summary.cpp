#include "tools/batch_summary.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "VIZizoVive.h"
#include "tools/batch_progress.h"
#include "tools/files.h"
#include "tools/interrupt.h"
#include "tools/json_output.h"
#include "tools/text_conversion.h"

namespace vizizovive::tools {

namespace {

// The two JOB_ marks are not conversion results: a job not yet run, or whose output was kept, is
// no failure.
bool Failed(const Job &job) {
    return job.result != KT_RESULT_OK && job.result != JOB_NOT_CONVERTED && job.result != JOB_KEPT;
}

// What is left to do after the batch stopped early.
std::string HowToFinish(const Summary &summary) {
    // With nothing left to convert, the closing messages get no hint to run again.
    return summary.notConverted == 0
               ? std::string()
               : "; run the same batch again with --skip-existing to convert the rest";
}

constexpr std::size_t NAMES_PER_CAUSE = 3;

// The failures of one cause: how many inputs, the report of the first, and the first names.
struct FailureGroup {
    const Job *first = nullptr;
    std::size_t count = 0;
    std::vector<std::string> names;
};

// Each cause once, in the order of its first failure.
std::vector<FailureGroup> FailureGroups(const Inputs &inputs) {
    std::vector<FailureGroup> groups;
    std::map<std::string, std::size_t> groupOfCause;
    for (const Job &job : inputs.jobs) {
        if (!Failed(job)) {
            continue;
        }
        const auto [found, isNew] = groupOfCause.emplace(FailureCause(job.report), groups.size());
        if (isNew) {
            groups.push_back(FailureGroup{&job, 0, {}});
        }
        FailureGroup &group = groups[found->second];
        ++group.count;
        if (group.names.size() < NAMES_PER_CAUSE) {
            group.names.push_back(job.input.string());
        }
    }
    return groups;
}

void PrintFailureGroups(const Inputs &inputs) {
    std::fprintf(stderr, "\nfailed inputs, by cause (-v or --failures FILE lists each):\n");
    for (const FailureGroup &group : FailureGroups(inputs)) {
        std::string names;
        for (const std::string &name : group.names) {
            names += (names.empty() ? "" : ", ") + Printable(name);
        }
        if (group.count > group.names.size()) {
            names += ", and " + std::to_string(group.count - group.names.size()) + " more";
        }
        std::fprintf(stderr, "%s x %s\n    %s\n", Counted(group.count, "input").c_str(),
                     ReportLine(group.first->report).c_str(), names.c_str());
    }
}

nlohmann::ordered_json FailureGroupsJson(const Inputs &inputs) {
    nlohmann::ordered_json causes = nlohmann::ordered_json::array();
    for (const FailureGroup &group : FailureGroups(inputs)) {
        nlohmann::ordered_json cause{{"count", group.count}, {"first_inputs", group.names}};
        cause.update(ReportJson(group.first->report));
        causes.push_back(cause);
    }
    return causes;
}

}  // namespace

std::string FailureCause(const ResultReport &report) {
    const std::string::size_type colon = report.reason.rfind(": ");
    const std::string reasonTail =
        colon == std::string::npos ? report.reason : report.reason.substr(colon + 2);
    return std::to_string(report.result) + "\n" + reasonTail + "\n" + report.hint;
}

void WriteFailures(const Inputs &inputs, const std::string &path) {
    std::string lines;
    for (const Job &job : inputs.jobs) {
        if (Failed(job)) {
            lines += Printable(job.input.string()) + ": " + ReportLine(job.report) + "\n";
        }
    }
    WriteBytes(path, lines);
}

Summary Summarize(const std::vector<Job> &jobs) {
    Summary summary;
    for (const Job &job : jobs) {
        if (job.result >= 0) {
            ++summary.counts[job.result];
        }
        summary.failed += Failed(job);
        summary.notConverted += job.result == JOB_NOT_CONVERTED;
        summary.kept += job.result == JOB_KEPT;
        summary.picturesKept += job.pictureKept;
    }
    return summary;
}

void PrintSummary(const Inputs &inputs, const Summary &summary, const Ending &ending) {
    std::fprintf(stderr, "%-8s %-8s %s\n", "result", "inputs", "meaning");
    for (const auto &[result, count] : summary.counts) {
        std::fprintf(stderr, "%-8d %-8zu %s\n", result, count, ResultMeaning(result).c_str());
    }
    if (summary.picturesKept > 0) {
        std::fprintf(stderr, "%-8s %-8zu %s\n", "0", summary.picturesKept,
                     "of them with the seal picture embedded unchanged (listed below)");
        std::fprintf(stderr, "\npictures embedded unchanged:\n");
        for (const Job &job : inputs.jobs) {
            if (job.pictureKept) {
                // The reason comes shown for a terminal already.
                std::fprintf(stderr, "%s: %s\n", Printable(job.input.string()).c_str(),
                             job.report.reason.c_str());
            }
        }
    }
    if (summary.failed > 0 && ending.listFailures) {
        std::fprintf(stderr, "\nfailed inputs:\n");
        for (const Job &job : inputs.jobs) {
            if (Failed(job)) {
                std::fprintf(stderr, "%s: %s\n", Printable(job.input.string()).c_str(),
                             ReportLine(job.report).c_str());
            }
        }
    } else if (summary.failed > 0) {
        PrintFailureGroups(inputs);
    }
    if (!inputs.unreadable.empty()) {
        std::fprintf(stderr, "\nunreadable (their inputs were not converted):\n");
        for (const Skipped &folder : inputs.unreadable) {
            std::fprintf(stderr, "%s: %s\n", Printable(folder.path.string()).c_str(),
                         folder.why.c_str());
        }
    }
    std::size_t filtered = 0;
    bool headed = false;
    for (const Skipped &skipped : inputs.skipped) {
        filtered += skipped.filtered;
        if (!skipped.filtered || ending.listFiltered) {
            std::fprintf(stderr, "%s%s: %s\n", headed ? "" : "\nskipped:\n",
                         Printable(skipped.path.string()).c_str(), skipped.why.c_str());
            headed = true;
        }
    }
    if (filtered > 0 && !ending.listFiltered) {
        std::fprintf(stderr, "\n%s left out by --include or --exclude (-v lists them)\n",
                     Counted(filtered, "input").c_str());
    }
    const std::size_t converted = summary.counts.count(0) ? summary.counts.at(0) : 0;
    std::string besides = inputs.unreadable.empty()
                              ? std::string()
                              : ", " + Counted(inputs.unreadable.size(), "folder") + " unreadable";
    if (inputs.otherShards > 0) {
        besides += ", " + std::to_string(inputs.otherShards) + " left to the other shards";
    }
    std::fprintf(stderr, "\n%s: %zu converted, %zu failed, %s%zu skipped%s, in %s\n",
                 Counted(inputs.jobs.size(), "input").c_str(), converted, summary.failed,
                 summary.kept > 0 ? (std::to_string(summary.kept) + " kept, ").c_str() : "",
                 inputs.skipped.size(), besides.c_str(), Duration(ending.elapsed).c_str());
    if (!ending.stoppedBy.empty()) {
        std::fprintf(stderr,
                     "stopped: the last inputs failed one after another with \"%s\"; %s not "
                     "converted%s\n",
                     Printable(ending.stoppedBy).c_str(),
                     Counted(summary.notConverted, "input").c_str(), HowToFinish(summary).c_str());
    }
    if (ending.signal != 0) {
        std::fprintf(stderr, "interrupted by %s: %s not converted%s\n", SignalName(ending.signal),
                     Counted(summary.notConverted, "input").c_str(), HowToFinish(summary).c_str());
    }
}

void PrintJsonSummary(const Inputs &inputs, const Summary &summary, const Ending &ending) {
    nlohmann::ordered_json counts = nlohmann::ordered_json::object();
    for (const auto &[result, count] : summary.counts) {
        counts[std::to_string(result)] = count;
    }
    nlohmann::ordered_json failures = nlohmann::ordered_json::array();
    for (const Job &job : inputs.jobs) {
        if (Failed(job)) {
            nlohmann::ordered_json failure{{"input", job.input.string()},
                                           {"output", job.output.string()}};
            failure.update(ReportJson(job.report));
            failures.push_back(failure);
        }
    }
    nlohmann::ordered_json skipped = nlohmann::ordered_json::array();
    for (const Skipped &entry : inputs.skipped) {
        skipped.push_back({{"path", entry.path.string()}, {"why", entry.why}});
    }
    nlohmann::ordered_json unreadable = nlohmann::ordered_json::array();
    for (const Skipped &folder : inputs.unreadable) {
        unreadable.push_back({{"path", folder.path.string()}, {"why", folder.why}});
    }
    nlohmann::ordered_json picturesKept = nlohmann::ordered_json::array();
    for (const Job &job : inputs.jobs) {
        if (job.pictureKept) {
            picturesKept.push_back({{"input", job.input.string()},
                                    {"output", job.output.string()},
                                    {"reason", job.report.reason}});
        }
    }
    const std::size_t converted = summary.counts.count(0) ? summary.counts.at(0) : 0;
    PrintJson({{"inputs", inputs.jobs.size()},
               {"converted", converted},
               {"pictures_unchanged", picturesKept},
               {"failed", summary.failed},
               {"kept", summary.kept},
               {"not_converted", summary.notConverted},
               {"skipped", skipped},
               {"unreadable", unreadable},
               {"other_shards", inputs.otherShards},
               {"counts", counts},
               {"failures", failures},
               {"failure_causes", FailureGroupsJson(inputs)},
               {"elapsed_seconds", ending.elapsed},
               {"stopped_by", ending.stoppedBy.empty() ? nlohmann::ordered_json()
                                                       : nlohmann::ordered_json(ending.stoppedBy)},
               {"interrupted_by",
                ending.signal == 0 ? nlohmann::ordered_json() : SignalName(ending.signal)}});
}

}  // namespace vizizovive::tools

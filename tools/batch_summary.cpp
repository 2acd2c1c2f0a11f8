#include "tools/batch_summary.h"

#include <cstdio>

#include "VIZizoVive.h"
#include "tools/batch_progress.h"
#include "tools/interrupt.h"
#include "tools/json_output.h"
#include "tools/text_conversion.h"

namespace vizizovive::tools {

Summary Summarize(const std::vector<Job> &jobs) {
    Summary summary;
    for (const Job &job : jobs) {
        ++summary.counts[job.result];
        summary.failed += job.result != KT_RESULT_OK && job.result != -1;
        summary.notConverted += job.result == -1;
    }
    return summary;
}

void PrintSummary(const Inputs &inputs, const Summary &summary, double elapsed, int signal) {
    std::printf("%-8s %-8s %s\n", "result", "inputs", "meaning");
    for (const auto &[result, count] : summary.counts) {
        if (result != -1) {
            std::printf("%-8d %-8zu %s\n", result, count, KTResultText(result));
        }
    }
    if (summary.failed > 0) {
        std::printf("\nfailed inputs:\n");
        for (const Job &job : inputs.jobs) {
            if (job.result != KT_RESULT_OK && job.result != -1) {
                std::printf("%s: %s\n", Printable(job.input.string()).c_str(),
                            ReportLine(job.report).c_str());
            }
        }
    }
    if (!inputs.skipped.empty()) {
        std::printf("\nskipped:\n");
        for (const Skipped &skipped : inputs.skipped) {
            std::printf("%s: %s\n", Printable(skipped.path.string()).c_str(), skipped.why.c_str());
        }
    }
    const std::size_t converted = summary.counts.count(0) ? summary.counts.at(0) : 0;
    std::printf("\n%zu inputs: %zu converted, %zu failed, %zu skipped, in %s\n", inputs.jobs.size(),
                converted, summary.failed, inputs.skipped.size(), Duration(elapsed).c_str());
    if (signal != 0) {
        std::printf("interrupted by %s: %zu inputs not converted\n", SignalName(signal),
                    summary.notConverted);
    }
}

void PrintJsonSummary(const Inputs &inputs, const Summary &summary, double elapsed, int signal) {
    nlohmann::ordered_json counts = nlohmann::ordered_json::object();
    for (const auto &[result, count] : summary.counts) {
        if (result != -1) {
            counts[std::to_string(result)] = count;
        }
    }
    nlohmann::ordered_json failures = nlohmann::ordered_json::array();
    for (const Job &job : inputs.jobs) {
        if (job.result != KT_RESULT_OK && job.result != -1) {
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
    PrintJson({{"inputs", inputs.jobs.size()},
               {"converted", summary.counts.count(0) ? summary.counts.at(0) : 0},
               {"failed", summary.failed},
               {"not_converted", summary.notConverted},
               {"skipped", skipped},
               {"counts", counts},
               {"failures", failures},
               {"elapsed_seconds", elapsed},
               {"interrupted_by", signal == 0 ? nlohmann::ordered_json() : SignalName(signal)}});
}

}  // namespace vizizovive::tools

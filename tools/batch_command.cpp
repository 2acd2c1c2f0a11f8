// vizizovive batch: converts many inputs at once, with progress and a summary of result codes.
#include <algorithm>
#include <atomic>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "VIZizoVive.h"
#include "tools/batch_inputs.h"
#include "tools/batch_progress.h"
#include "tools/batch_summary.h"
#include "tools/commands.h"
#include "tools/interrupt.h"
#include "tools/result_report.h"
#include "tools/text_conversion.h"

namespace vizizovive::tools {

namespace fs = std::filesystem;

namespace {

void ConvertOne(Job &job, Progress &progress) {
    std::error_code ignored;
    fs::create_directories(job.output.parent_path(), ignored);
    TraceRecorder::BeginConversion();
    job.result = KTConverToBStyleMergeData(job.input.c_str(), job.output.c_str());
    job.report = ReportConversion(job.result, job.input.string());
    ++(job.result == KT_RESULT_OK ? progress.converted : progress.failed);
}

// The order in which the jobs are taken: one from each output folder in turn, so that threads
// running at once write into different folders and do not queue on one folder's lock.
std::vector<std::size_t> SpreadOverFolders(const std::vector<Job> &jobs) {
    std::vector<std::vector<std::size_t>> byFolder;  // in the order the folders first come
    std::unordered_map<std::string_view, std::size_t> folderIndex;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const std::string &output = jobs[i].output.native();
        const std::string_view folder(output.data(), output.rfind('/') + 1);
        const auto [found, fresh] = folderIndex.emplace(folder, byFolder.size());
        if (fresh) {
            byFolder.emplace_back();
        }
        byFolder[found->second].push_back(i);
    }
    std::vector<std::size_t> order;
    order.reserve(jobs.size());
    for (std::size_t round = 0; order.size() < jobs.size(); ++round) {
        for (const std::vector<std::size_t> &folder : byFolder) {
            if (round < folder.size()) {
                order.push_back(folder[round]);
            }
        }
    }
    return order;
}

// Threads take the inputs in turn; after a signal they take no more, and the conversions
// already running finish (each cleans up after itself).
void ConvertAll(std::vector<Job> &jobs, unsigned threads, Progress &progress) {
    const std::vector<std::size_t> order = SpreadOverFolders(jobs);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        while (InterruptWatch::Caught() == 0) {
            const std::size_t i = next++;
            if (i >= order.size()) {
                return;
            }
            ConvertOne(jobs[order[i]], progress);
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) {
        pool.emplace_back(work);
    }
    work();
    for (std::thread &thread : pool) {
        thread.join();
    }
}

int RunBatch(const BatchOptions &options) {
    if (options.folder.empty() == options.listFile.empty()) {
        throw UsageError("give either an input FOLDER or --list FILE");
    }
    // A bad key stops the batch once, before any input.
    options.key.UseForConversions();
    UseCodePage(options.codePage);
    Inputs inputs = options.folder.empty() ? InputsFromList(options) : InputsFromFolder(options);
    // Before anything is converted, so that no record is ever replaced by merge data.
    if (!options.listFile.empty()) {
        RefuseSharedOutputs(inputs.jobs);
    }
    RefuseOutputsThatAreInputs(inputs.jobs, options.outputFolder);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned threads =
        std::max(1u, std::min<unsigned>(options.jobs ? options.jobs : cores,
                                        static_cast<unsigned>(inputs.jobs.size())));
    Progress progress;
    progress.total = inputs.jobs.size();
    int signal = 0;
    {
        InterruptWatch watch;
        TraceRecorder recorder(false);
        ProgressReporter reporter(progress, options.json ? "none" : options.progress);
        ConvertAll(inputs.jobs, threads, progress);
        reporter.Stop();
        signal = InterruptWatch::Caught();
    }
    const Summary summary = Summarize(inputs.jobs);
    if (options.json) {
        PrintJsonSummary(inputs, summary, progress.Elapsed(), signal);
    } else {
        PrintSummary(inputs, summary, progress.Elapsed(), signal);
    }
    if (signal != 0) {
        return 128 + signal;
    }
    return summary.failed == 0 ? 0 : 1;
}

}  // namespace

void AddBatchCommand(CLI::App &app, int &exitStatus) {
    auto options = std::make_shared<BatchOptions>();
    CLI::App *command = app.add_subcommand(
        "batch", "Convert many input files at once, with progress and a summary.");
    command->footer(Wrapped(
        "Converts every regular file below a folder (recursively), or every file a list names, "
        "into an output folder with the same relative names. The output folder is skipped when "
        "it lies inside the input folder; outputs that would replace an input, two inputs with "
        "one output, and list entries that would write outside the output folder are refused "
        "before anything is converted. Shows progress, then a table of result codes, the "
        "inputs that failed with the reason, and the entries skipped. On SIGINT or SIGTERM it "
        "takes no more inputs, lets the running conversions finish, prints the summary and "
        "exits 130 or 143. Exit status 0 only when every input converted, 1 when some failed, "
        "2 for a usage error."));
    command->add_option("FOLDER", options->folder, "folder of input files");
    command->add_option("--list", options->listFile,
                        "file naming one input path a line ('-': standard input)");
    command->add_option("-o,--output", options->outputFolder, "folder for the outputs")->required();
    command->add_option("-j,--jobs", options->jobs,
                        "conversions at once (default: the number of cores)");
    command->add_option("--include", options->include,
                        "convert only inputs that match this glob (a glob with '/' matches the "
                        "path below the folder, else the name); may be repeated");
    command->add_option("--exclude", options->exclude,
                        "skip inputs that match this glob; may be repeated");
    options->key.AddOption(*command);
    AddCodePageOption(*command, options->codePage, "code page of the record texts");
    command
        ->add_option("--progress", options->progress,
                     "auto (a bar on a terminal, lines otherwise), bar, lines or none")
        ->check(CLI::IsMember({"auto", "bar", "lines", "none"}));
    command->add_flag("--json", options->json,
                      "print the summary as one JSON object (counts by result, failures with "
                      "reasons, skipped entries, elapsed seconds) and no progress");
    command->callback([options, &exitStatus] { exitStatus = RunBatch(*options); });
}

}  // namespace vizizovive::tools

// vizizovive batch: converts many inputs at once, with progress and a summary of result codes.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "VIZizoVive.h"
#include "conversion/command_face.h"
#include "tools/batch_inputs.h"
#include "tools/batch_outputs.h"
#include "tools/batch_progress.h"
#include "tools/files.h"
#include "tools/batch_shard.h"
#include "tools/batch_summary.h"
#include "tools/commands.h"
#include "tools/interrupt.h"
#include "tools/result_report.h"
#include "tools/text_conversion.h"

namespace vizizovive::tools {

namespace fs = std::filesystem;

namespace {

// So many failures in a row for one cause of the system (a full disk, a folder gone read-only)
// stop the batch: the inputs after them would only fail the same way.
constexpr std::size_t FAILURE_STREAK_LIMIT = 20;

// More conversions at once than this only queue on the disk and the folders' locks.
constexpr long MOST_JOBS = 4096;

// The conversions' failures in a row and their common cause; the cause that stopped the batch
// once there were FAILURE_STREAK_LIMIT of them.
class FailureStreak {
  public:
    void Add(const Job &job) {
        std::lock_guard<std::mutex> guard(lock);
        if (job.result != KT_RESULT_FILE_OR_MEMORY_ERROR) {
            count = 0;
            return;
        }
        const std::string cause = FailureCause(job.report);
        count = cause == last ? count + 1 : 1;
        last = cause;
        if (count >= FAILURE_STREAK_LIMIT && stoppedBy.empty()) {
            stoppedBy = CauseOf(job.report.reason);
            stopped.store(true);
        }
    }
    bool Stopped() const { return stopped.load(); }
    std::string StoppedBy() const {
        std::lock_guard<std::mutex> guard(lock);
        return stoppedBy;
    }

  private:
    // The system's reason ends a trace line: "Cannot write to file \"...\": No space left".
    static std::string CauseOf(const std::string &reason) {
        // The last ": " is searched for, because the file's path may hold one too. A reason
        // without any is its own cause, so failures that differ only in path still count as one
        // cause.
        const std::string::size_type colon = reason.rfind(": ");
        return colon == std::string::npos ? reason : reason.substr(colon + 2);
    }

    mutable std::mutex lock;
    std::size_t count = 0;
    std::string last;
    std::string stoppedBy;
    std::atomic<bool> stopped{false};
};

// The output's folder is made by the first conversion into it, once.
void ConvertOne(Job &job, const BatchOptions &options, Progress &progress, FailureStreak &streak,
                std::once_flag &folderMade) {
    if (options.skipExisting && IsWholeOutput(job.output)) {
        job.result = JOB_KEPT;
        ++progress.kept;
        return;
    }
    std::call_once(folderMade, [&job] {
        std::error_code ignored;
        fs::create_directories(job.output.parent_path(), ignored);
    });
    KTOutcome outcome = NewOutcome();
    job.result = KTConvertFileEx(job.input.string().c_str(), job.output.string().c_str(),
                                 options.requireCleanPictures ? KT_OPTION_REQUIRE_CLEAN_PICTURE : 0,
                                 &outcome);
    job.report = ReportConversion(outcome, job.input.string());
    job.pictureKept = job.result == KT_RESULT_OK && PictureKept(job.report);
    ++(job.result == KT_RESULT_OK ? progress.converted : progress.failed);
    streak.Add(job);
}

// The order in which the jobs are taken, and the output folder of each job (numbered in the
// order the folders first come).
struct Schedule {
    // Holds each job's index once. The folder numbers below are looked up by job index, not by
    // place in this order.
    std::vector<std::size_t> order;
    std::vector<std::size_t> folderOf;
    std::size_t folders = 0;
};

// One job from each output folder in turn, so that threads running at once write into
// different folders and do not queue on one folder's lock.
Schedule SpreadOverFolders(const std::vector<Job> &jobs) {
    Schedule schedule;
    std::vector<std::vector<std::size_t>> byFolder;
    // Keyed by the output folder's part of each path, which the jobs keep for the whole run.
    std::unordered_map<std::basic_string_view<fs::path::value_type>, std::size_t> folderIndex;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const fs::path::string_type &output = jobs[i].output.native();
        const auto name =
            std::find_if(output.rbegin(), output.rend(), IsPathSeparator<fs::path::value_type>);
        const std::basic_string_view<fs::path::value_type> folder(
            output.data(), static_cast<std::size_t>(output.rend() - name));
        const auto [found, fresh] = folderIndex.emplace(folder, byFolder.size());
        if (fresh) {
            byFolder.emplace_back();
        }
        byFolder[found->second].push_back(i);
        schedule.folderOf.push_back(found->second);
    }
    schedule.folders = byFolder.size();
    schedule.order.reserve(jobs.size());
    for (std::size_t round = 0; schedule.order.size() < jobs.size(); ++round) {
        for (const std::vector<std::size_t> &folder : byFolder) {
            if (round < folder.size()) {
                schedule.order.push_back(folder[round]);
            }
        }
    }
    return schedule;
}

// So many of the first inputs are converted before the threads fan out: when every one of them
// fails as a wrong key makes a record fail, the key is the cause, and the rest would only fail
// the same way.
constexpr std::size_t KEY_PROBE_CONVERSIONS = 5;

// A wrong key deciphers the record into bytes without the separators: fewer than 21 fields.
bool FailedAsAWrongKeyMakesIt(const Job &job) {
    return job.result == KT_RESULT_TOO_FEW_FIELDS && job.report.stage == KT_STAGE_SPLIT;
}

// The jobs converted at once, the first on this thread; every thread is joined however the
// conversions end.
void ConvertAtOnce(const std::vector<std::size_t> &round,
                   const std::function<void(std::size_t)> &convert) {
    struct Joined {
        std::vector<std::thread> threads;
        ~Joined() {
            for (std::thread &thread : threads) {
                thread.join();
            }
        }
    } helpers;
    for (std::size_t i = 1; i < round.size(); ++i) {
        helpers.threads.emplace_back(convert, round[i]);
    }
    convert(round.front());
}

// Converts the first inputs in order, up to KEY_PROBE_CONVERSIONS conversions (kept outputs do
// not count), as many at once as the batch has threads; refuses the run when every conversion
// failed as a wrong key makes it. Returns how many of order it took.
std::size_t ProbeTheKey(std::vector<Job> &jobs, const std::vector<std::size_t> &order,
                        const std::function<void(std::size_t)> &convert,
                        const BatchOptions &options, unsigned threads) {
    std::size_t taken = 0;
    std::size_t converted = 0;
    std::size_t wrongKey = 0;
    while (taken < order.size() && converted < KEY_PROBE_CONVERSIONS &&
           InterruptWatch::Caught() == 0) {
        const std::size_t wanted =
            std::min<std::size_t>(threads, KEY_PROBE_CONVERSIONS - converted);
        const std::size_t end = std::min(order.size(), taken + wanted);
        const std::vector<std::size_t> round(order.begin() + static_cast<std::ptrdiff_t>(taken),
                                             order.begin() + static_cast<std::ptrdiff_t>(end));
        taken = end;
        ConvertAtOnce(round, convert);
        for (const std::size_t job : round) {
            if (jobs[job].result != JOB_KEPT) {
                ++converted;
                wrongKey += FailedAsAWrongKeyMakesIt(jobs[job]);
            }
        }
    }
    if (converted > 0 && wrongKey == converted) {
        const std::string key = options.key.Path();
        throw RefusedError(
            "the key " + (key.empty() ? std::string("set") : Quoted(key)) +
            " does not open these records: the first " + Counted(converted, "input") +
            " failed as a wrong key makes them fail (result 104, fewer than 21 fields); "
            "nothing was converted (check --key or VIZIZOVIVE_KEY_FILE)");
    }
    return taken;
}

// Threads take the inputs in turn; after a signal they take no more, and the conversions
// already running finish (each cleans up after itself).
void ConvertAll(std::vector<Job> &jobs, const BatchOptions &options, unsigned threads,
                Progress &progress, FailureStreak &streak) {
    const Schedule schedule = SpreadOverFolders(jobs);
    const std::vector<std::size_t> &order = schedule.order;
    std::vector<std::once_flag> foldersMade(schedule.folders);
    const auto convert = [&](std::size_t job) {
        ConvertOne(jobs[job], options, progress, streak, foldersMade[schedule.folderOf[job]]);
    };
    std::atomic<std::size_t> next{ProbeTheKey(jobs, order, convert, options, threads)};
    auto work = [&] {
        while (InterruptWatch::Caught() == 0 && !streak.Stopped()) {
            const std::size_t i = next++;
            if (i >= order.size()) {
                return;
            }
            convert(order[i]);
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

// What the batch would do, writing nothing: each input with its output, kept or converted.
int PrintDryRun(const Inputs &inputs, const BatchOptions &options) {
    std::size_t kept = 0;
    std::size_t replaced = 0;
    for (const Job &job : inputs.jobs) {
        const bool keep = options.skipExisting && IsWholeOutput(job.output);
        std::error_code ignored;
        const bool replace = !keep && std::filesystem::exists(job.output, ignored);
        kept += keep;
        replaced += replace;
        std::cout << (keep      ? "keep    "
                      : replace ? "replace "
                                : "convert ")
                  << Printable(job.input.string()) << " -> " << Printable(job.output.string())
                  << "\n";
    }
    for (const Skipped &skipped : inputs.skipped) {
        if (!skipped.filtered || options.verbose) {
            std::cout << "skip    " << Printable(skipped.path.string()) << ": " << skipped.why
                      << "\n";
        }
    }
    std::cout << "\ndry run: " << Counted(inputs.jobs.size() - kept, "input") << " to convert ("
              << replaced << " of them over an existing output, which would be replaced), " << kept
              << " kept, " << inputs.skipped.size() << " skipped; nothing was written\n";
    return 0;
}

// Every input named and every output checked, before the first conversion: so that no record
// is ever replaced by merge data, and a batch that cannot write says so once.
Inputs CheckedInputs(const BatchOptions &options) {
    Inputs inputs = options.folder.empty() ? InputsFromList(options) : InputsFromFolder(options);
    for (const std::string &filter : inputs.unmatchedFilters) {
        std::cerr << PROGRAM_NAME << " batch: warning: " << filter << " matches no input\n";
    }
    if (!options.shard.empty()) {
        inputs.otherShards = KeepShard(inputs, ParseShard(options.shard), options.outputFolder);
    }
    if (inputs.jobs.empty() && inputs.otherShards > 0) {
        return inputs;  // this task's share is empty: nothing to do, which is no failure
    }
    if (inputs.jobs.empty()) {
        throw CommandError(
            "no inputs to convert" +
            (inputs.skipped.empty()
                 ? std::string(options.folder.empty() ? " in the list" : " in the folder")
                 : ": " + Counted(inputs.skipped.size(), "entry", "entries") + " skipped"));
    }
    if (!options.listFile.empty()) {
        RefuseSharedOutputs(inputs.jobs);
    }
    RefuseOutputsThatAreInputs(inputs.jobs, options.outputFolder,
                               {{options.key.Path(), "--key"}, {options.listFile, "--list"}});
    RequireWritableOutputFolder(options.outputFolder, options.dryRun, options.allowSharedOutput);
    return inputs;
}

int RunBatch(const BatchOptions &options) {
    if (options.folder.empty() == options.listFile.empty()) {
        throw UsageError("give either an input FOLDER or --list FILE");
    }
    // A bad key stops the batch once, before any input. A dry run converts nothing and reads
    // outputs only as merge data: it needs no key.
    if (!options.dryRun) {
        options.key.UseForConversions();
    }
    UseCodePage(options.codePage);
    Inputs inputs = CheckedInputs(options);
    if (!options.failuresFile.empty()) {
        // The list of failures is written at the end: never over an input or the key.
        std::vector<NamedFile> reads{{options.key.Path(), "--key"}, {options.listFile, "--list"}};
        for (const Job &job : inputs.jobs) {
            reads.push_back({job.input.string(), "input"});
        }
        RefuseWritingOverReads(reads, {{options.failuresFile, "--failures"}});
    }
    if (options.dryRun) {
        return PrintDryRun(inputs, options);
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned threads =
        std::max(1u, std::min<unsigned>(options.jobs ? options.jobs : cores,
                                        static_cast<unsigned>(inputs.jobs.size())));
    Progress progress;
    progress.total = inputs.jobs.size();
    FailureStreak streak;
    int signal = 0;
    std::vector<std::string> inputPaths;
    inputPaths.reserve(inputs.jobs.size());
    for (const Job &job : inputs.jobs) {
        inputPaths.push_back(job.input.string());
    }
    {
        InterruptWatch watch;
        const OutputModeLimit outputMode(inputPaths);
        ProgressReporter reporter(progress,
                                  options.json || options.quiet ? "none" : options.progress);
        try {
            ConvertAll(inputs.jobs, options, threads, progress, streak);
        } catch (const RefusedError &) {
            reporter.Abandon();
            throw;
        }
        reporter.Stop();
        signal = InterruptWatch::Caught();
    }
    const Summary summary = Summarize(inputs.jobs);
    const Ending ending{progress.Elapsed(), signal, streak.StoppedBy(), options.verbose,
                        options.verbose};
    if (!options.failuresFile.empty()) {
        WriteFailures(inputs, options.failuresFile);
    }
    // -q means errors only, as for every command: a batch that converted everything says nothing.
    const bool allWell =
        summary.failed == 0 && inputs.unreadable.empty() && ending.stoppedBy.empty() && signal == 0;
    if (options.json) {
        PrintJsonSummary(inputs, summary, ending);
    } else if (!options.quiet || !allWell) {
        PrintSummary(inputs, summary, ending);
    }
    if (signal != 0) {
        return 128 + signal;
    }
    return summary.failed == 0 && inputs.unreadable.empty() && ending.stoppedBy.empty() ? 0 : 1;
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
        "exits 130 or 143; run it again with --skip-existing to convert the rest. The output "
        "folder is made and tried (a file made and removed there) before the first conversion; "
        "20 inputs in a row that fail for one cause of the system stop the batch. Exit status "
        "0 only when every input converted (or was kept), 1 when some failed or there were no "
        "inputs, 2 for a usage error or an output folder that cannot be written. An output whose "
        "seal picture is embedded unchanged (not a GIF, declined, or a re-save that failed) is "
        "counted apart; with --require-clean-pictures it is a failure (result 107) and no "
        "output is written for it."));
    command->add_option("FOLDER", options->folder, "folder of input files");
    command->add_option("--list", options->listFile,
                        "file naming one input path a line ('-': standard input)");
    command->add_flag("-0,--null", options->nullSeparated,
                      "the --list paths end in NUL bytes (find -print0), not in line ends");
    command->add_option("-o,--output", options->outputFolder, "folder for the outputs")->required();
    command
        ->add_option("-j,--jobs", options->jobs,
                     "conversions at once (default, and 0: the number of cores)")
        ->check(CLI::Validator(
            [](std::string &value) {
                char *end = nullptr;
                const long jobs = std::strtol(value.c_str(), &end, 10);
                return *end == '\0' && end != value.c_str() && jobs >= 0 && jobs <= MOST_JOBS
                           ? std::string()
                           : "takes a number of conversions at once from 0 (one per core) to " +
                                 std::to_string(MOST_JOBS) + ", not " + value;
            },
            ""));
    command->add_option("--include", options->include,
                        "convert only inputs that match this glob: a glob without '/' matches "
                        "the name of the file or of a folder it lies in, one with '/' its path "
                        "below the folder or a folder's path (so 'reports' and 'reports/' take "
                        "the folder and everything below it); may be repeated");
    command->add_option("--exclude", options->exclude,
                        "skip inputs that match this glob, as --include matches; may be "
                        "repeated");
    command->add_flag("--skip-existing", options->skipExisting,
                      "keep an output that is already whole merge data (checked by decoding "
                      "it, not by its name alone) and count it apart; the others are converted");
    command->add_flag("--require-clean-pictures", options->requireCleanPictures,
                      "refuse an input whose seal picture the re-saver did not make clean (it "
                      "would be embedded with whatever it hides): result 107, no output for it, "
                      "exit status 1");
    command->add_flag("--allow-shared-output", options->allowSharedOutput,
                      "write into an output folder that another user owns or that others may "
                      "write (refused otherwise, since they could put links or files under the "
                      "outputs' names; the conversion still refuses other users' links and files "
                      "there)");
    command->add_flag("--follow-links", options->followLinks,
                      "follow symbolic links to inputs that other users than this one and root "
                      "made (skipped otherwise: in a drop folder they may lead to records their "
                      "makers cannot read)");
    command->add_option("--failures", options->failuresFile,
                        "write every failed input with its report to this file, a line each "
                        "(the summary gives each cause once)");
    command->add_option("--shard", options->shard,
                        "convert only this task's share of the inputs, for job runners: K/N "
                        "(K from 0 to N-1), or auto/N and auto, which take K from "
                        "JOB_COMPLETION_INDEX (a Kubernetes Indexed Job) or SLURM_ARRAY_TASK_ID "
                        "(a Slurm array) and N from SLURM_ARRAY_TASK_COUNT; N tasks with the same "
                        "inputs and -o convert each input exactly once");
    command->add_flag("--dry-run", options->dryRun,
                      "print what would be converted, kept and skipped, and write nothing");
    AddQuietAndVerbose(*command, options->quiet, options->verbose,
                       "every failed input on a line of its own, and the inputs that --include "
                       "and --exclude leave out");
    options->key.AddOption(*command);
    AddCodePageOption(*command, options->codePage, "code page of the record texts");
    command
        ->add_option("--progress", options->progress,
                     "auto (a bar on a terminal, lines otherwise), bar, lines or none")
        ->check(CLI::Validator(
            [](std::string &value) {
                return value == "auto" || value == "bar" || value == "lines" || value == "none"
                           ? std::string()
                           : "takes auto, bar, lines or none, not " + value;
            },
            "auto|bar|lines|none"));
    command->add_flag("--json", options->json,
                      "print the summary as one JSON object (counts by result, failures with "
                      "reasons, skipped entries, elapsed seconds) and no progress");
    command->callback([options, &exitStatus] { exitStatus = RunBatch(*options); });
}

}  // namespace vizizovive::tools

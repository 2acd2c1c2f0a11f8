// vizizovive batch: converts many inputs at once, with progress and a summary of result codes.
#include <fnmatch.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "VIZizoVive.h"
#include "tools/commands.h"
#include "tools/interrupt.h"
#include "tools/result_report.h"
#include "tools/files.h"
#include "tools/json_output.h"
#include "tools/key_option.h"
#include "tools/picture_facts.h"
#include "tools/text_conversion.h"

namespace vizizovive::tools {

namespace fs = std::filesystem;

namespace {

struct BatchOptions {
    std::string folder;
    std::string listFile;
    std::string outputFolder;
    CommandKey key;
    unsigned jobs = 0;
    int codePage = 0;
    std::string progress = "auto";
    std::vector<std::string> include;
    std::vector<std::string> exclude;
    bool json = false;
};

struct Job {
    fs::path input;
    fs::path output;
    int result = -1;  // -1: not converted (the batch was interrupted first)
    ResultReport report;
};

struct Skipped {
    fs::path path;
    std::string why;
};

struct Inputs {
    std::vector<Job> jobs;
    std::vector<Skipped> skipped;
};

std::string Quoted(const fs::path &path) {
    return "\"" + Printable(path.string()) + "\"";
}

// A glob with a "/" matches the path below the input folder, one without matches the name.
bool Matches(const std::vector<std::string> &globs, const fs::path &relative) {
    for (const std::string &glob : globs) {
        const std::string subject = glob.find('/') != std::string::npos
                                        ? relative.generic_string()
                                        : relative.filename().string();
        if (::fnmatch(glob.c_str(), subject.c_str(), 0) == 0) {
            return true;
        }
    }
    return false;
}

// Whether the filters let an input through; why not, when they do not.
bool PassesFilters(const BatchOptions &options, const fs::path &relative, std::string &why) {
    if (!options.include.empty() && !Matches(options.include, relative)) {
        why = "matches no --include";
        return false;
    }
    if (Matches(options.exclude, relative)) {
        why = "matches --exclude";
        return false;
    }
    return true;
}

void RequireFolder(const fs::path &folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        throw CommandError("input folder " + Quoted(folder) + ": " + std::strerror(errno));
    }
    if (!S_ISDIR(status.st_mode)) {
        throw CommandError("input folder " + Quoted(folder) + " is not a folder");
    }
}

// The order of fs::path's comparison, name by name, for paths made by one folder walk (no
// empty or dot names): as strings with the separator below every other byte, which needs no
// splitting into names.
bool InPathOrder(const fs::path &a, const fs::path &b) {
    const std::string &x = a.native();
    const std::string &y = b.native();
    const std::size_t common = std::min(x.size(), y.size());
    const auto differ = std::mismatch(x.begin(), x.begin() + common, y.begin());
    if (differ.first == x.begin() + common) {
        return x.size() < y.size();
    }
    const auto rank = [](char c) {
        return c == '/' ? -1 : static_cast<int>(static_cast<unsigned char>(c));
    };
    return rank(*differ.first) < rank(*differ.second);
}

// Every regular file below the folder, in name order. The output folder, when it lies inside,
// is not entered: its files are outputs, not inputs.
Inputs InputsFromFolder(const BatchOptions &options) {
    const fs::path folder(options.folder);
    const fs::path outputFolder(options.outputFolder);
    RequireFolder(folder);
    Inputs inputs;
    struct Found {
        fs::path input;
        fs::path relative;
    };
    std::vector<Found> found;
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::none, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        const fs::directory_entry &entry = *walk;
        const fs::path relative = entry.path().lexically_relative(folder);
        std::error_code ignored;
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
            if (fs::equivalent(entry.path(), outputFolder, ignored)) {
                walk.disable_recursion_pending();
                inputs.skipped.push_back({entry.path(), "the output folder"});
            }
            continue;
        }
        std::string why;
        if (entry.is_symlink(ignored) && !fs::exists(entry.path(), ignored)) {
            inputs.skipped.push_back({entry.path(), "a symbolic link to nothing"});
        } else if (entry.is_directory(ignored)) {
            inputs.skipped.push_back({entry.path(), "a symbolic link to a folder, not followed"});
        } else if (!entry.is_regular_file(ignored)) {
            inputs.skipped.push_back({entry.path(), "not a regular file"});
        } else if (!PassesFilters(options, relative, why)) {
            inputs.skipped.push_back({entry.path(), why});
        } else {
            found.push_back({entry.path(), relative});
        }
    }
    if (error) {
        throw CommandError("input folder " + Quoted(folder) + ": " + error.message());
    }
    std::sort(found.begin(), found.end(),
              [](const Found &a, const Found &b) { return InPathOrder(a.input, b.input); });
    inputs.jobs.reserve(found.size());
    for (Found &input : found) {
        inputs.jobs.push_back({std::move(input.input), outputFolder / input.relative, -1, {}});
    }
    return inputs;
}

// Where a listed input's output goes: its relative path below the output folder, or its name
// alone for an absolute path. A path that climbs out of the output folder is refused.
fs::path ListedOutput(const fs::path &input, const fs::path &outputFolder, std::size_t line) {
    const fs::path relative = input.is_absolute() ? input.filename() : input.lexically_normal();
    if (relative.empty() || *relative.begin() == ".." || relative.filename().empty()) {
        throw UsageError("--list line " + std::to_string(line) + ": " + Quoted(input) +
                         " would write outside the output folder; nothing was converted");
    }
    return outputFolder / relative;
}

// One input path a line, from a file or (for "-") standard input.
Inputs InputsFromList(const BatchOptions &options) {
    std::ifstream file;
    std::istream *in = &std::cin;
    if (options.listFile != "-") {
        file.open(options.listFile);
        if (!file) {
            throw CommandError("list file " + Quoted(options.listFile) + ": " +
                               std::strerror(errno));
        }
        in = &file;
    }
    Inputs inputs;
    std::string line;
    for (std::size_t number = 1; std::getline(*in, line); ++number) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        const fs::path input(line);
        const fs::path output = ListedOutput(input, options.outputFolder, number);
        std::string why;
        if (PassesFilters(options, input.is_absolute() ? input.filename() : input, why)) {
            inputs.jobs.push_back({input, output, -1, {}});
        } else {
            inputs.skipped.push_back({input, why});
        }
    }
    if (in->bad()) {
        throw CommandError("list file " + Quoted(options.listFile) + ": " + std::strerror(errno));
    }
    return inputs;
}

// No two inputs may write one output. Only a list can ask for that: a folder walk gives every
// input a relative path of its own.
void RefuseSharedOutputs(const std::vector<Job> &jobs) {
    std::map<std::string, const Job *> byOutput;
    for (const Job &job : jobs) {
        const auto [other, fresh] = byOutput.emplace(job.output.lexically_normal().string(), &job);
        if (!fresh) {
            throw UsageError("the inputs " + Quoted(other->second->input) + " and " +
                             Quoted(job.input) + " would both write " + Quoted(job.output) +
                             "; nothing was converted");
        }
    }
}

// No output may be an input, by any name or link. Only outputs that exist can be, and every
// output lies below the output folder, so a new output folder needs no look at the inputs.
void RefuseOutputsThatAreInputs(const std::vector<Job> &jobs, const fs::path &outputFolder) {
    struct stat status {};
    if (::stat(outputFolder.c_str(), &status) != 0) {
        return;
    }
    std::map<std::pair<dev_t, ino_t>, const Job *> existingOutputs;
    for (const Job &job : jobs) {
        if (::stat(job.output.c_str(), &status) == 0) {
            existingOutputs.emplace(std::make_pair(status.st_dev, status.st_ino), &job);
        }
    }
    if (existingOutputs.empty()) {
        return;
    }
    for (const Job &job : jobs) {
        if (::stat(job.input.c_str(), &status) != 0) {
            continue;
        }
        const auto found = existingOutputs.find({status.st_dev, status.st_ino});
        if (found != existingOutputs.end()) {
            throw UsageError("the output " + Quoted(found->second->output) +
                             " is an input file; nothing was converted (choose an output "
                             "folder outside the inputs)");
        }
    }
}

struct Progress {
    std::atomic<std::size_t> converted{0};
    std::atomic<std::size_t> failed{0};
    std::size_t total = 0;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    double Elapsed() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
};

// "12 s", "3 min 5 s", "1 h 2 min".
std::string Duration(double seconds) {
    const long whole = static_cast<long>(seconds + 0.5);
    char text[48];
    if (whole < 60) {
        std::snprintf(text, sizeof text, "%ld s", whole);
    } else if (whole < 3600) {
        std::snprintf(text, sizeof text, "%ld min %ld s", whole / 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld h %ld min", whole / 3600, whole % 3600 / 60);
    }
    return text;
}

// Counts, elapsed time and, once there is a rate to go by, the time left.
std::string ProgressText(const Progress &progress) {
    const std::size_t converted = progress.converted.load();
    const std::size_t failed = progress.failed.load();
    const std::size_t done = converted + failed;
    const double elapsed = progress.Elapsed();
    std::string text = std::to_string(done) + "/" + std::to_string(progress.total) + ": " +
                       std::to_string(converted) + " converted, " + std::to_string(failed) +
                       " failed, " + Duration(elapsed) + " elapsed";
    if (done > 0 && done < progress.total && elapsed >= 0.5) {
        text += ", about " + Duration((progress.total - done) * elapsed / done) + " left";
    }
    return text;
}

int TerminalWidth() {
    struct winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

// The bar takes what the terminal leaves after the text, so the line never wraps.
void DrawBar(const Progress &progress, bool final) {
    const std::string text = ProgressText(progress);
    const int room = TerminalWidth() - static_cast<int>(text.size()) - 4;
    std::string line = text;
    if (room >= 10) {
        const int width = std::min(room, 40);
        const std::size_t done = progress.converted.load() + progress.failed.load();
        const int filled =
            progress.total == 0 ? width : static_cast<int>(width * done / progress.total);
        line = "[" + std::string(filled, '#') + std::string(width - filled, '.') + "] " + text;
    } else {
        line = line.substr(0, static_cast<std::size_t>(std::max(0, TerminalWidth() - 1)));
    }
    std::fprintf(stderr, "\r\033[K%s%s", line.c_str(), final ? "\n" : "");
    std::fflush(stderr);
}

void PrintLine(const Progress &progress) {
    std::fprintf(stderr, "progress: %s\n", ProgressText(progress).c_str());
}

// Redraws the bar ten times a second, or prints a line every five seconds, until stopped.
class ProgressReporter {
  public:
    ProgressReporter(const Progress &progress, const std::string &mode) : progress(progress) {
        bar = mode == "bar" || (mode == "auto" && ::isatty(STDERR_FILENO));
        quiet = mode == "none";
        if (!quiet) {
            thread = std::thread([this] { Run(); });
        }
    }
    ~ProgressReporter() { Stop(); }
    void Stop() {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (stopped) {
                return;
            }
            stopped = true;
        }
        wake.notify_all();
        if (thread.joinable()) {
            thread.join();
        }
        if (!quiet) {
            bar ? DrawBar(progress, true) : PrintLine(progress);
        }
    }

  private:
    void Run() {
        std::unique_lock<std::mutex> guard(lock);
        const auto period = bar ? std::chrono::milliseconds(100) : std::chrono::seconds(5);
        while (!wake.wait_for(guard, period, [this] { return stopped; })) {
            bar ? DrawBar(progress, false) : PrintLine(progress);
        }
    }

    const Progress &progress;
    bool bar = false;
    bool quiet = false;
    bool stopped = false;
    std::mutex lock;
    std::condition_variable wake;
    std::thread thread;
};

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

struct Summary {
    std::map<int, std::size_t> counts;  // by result; -1 for inputs not converted
    std::size_t failed = 0;
    std::size_t notConverted = 0;
};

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

// vizizovive batch: converts many inputs at once, with progress and a summary of result codes.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

#include "VIZizoVive.h"
#include "tools/commands.h"
#include "tools/tool_support.h"

namespace vizizovive::tools {

namespace fs = std::filesystem;

namespace {

struct BatchOptions {
    std::string folder;
    std::string listFile;
    std::string outputFolder;
    std::string keyFile;
    unsigned jobs = 0;
    int codePage = 0;
    std::string progress = "auto";
};

struct Job {
    fs::path input;
    fs::path output;
    int result = -1;
    std::string lastTrace;  // the line that says why, for a failure
};

// The trace lines of the conversion running on this thread.
thread_local std::string *currentTrace = nullptr;
void KeepLastTraceLine(const char *line) {
    if (currentTrace != nullptr) {
        *currentTrace = line;
    }
}

std::vector<Job> JobsFromFolder(const fs::path &folder, const fs::path &outputFolder) {
    if (!fs::is_directory(folder)) {
        throw CommandError("input folder \"" + folder.string() + "\" is not a folder");
    }
    std::vector<Job> jobs;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            jobs.push_back(
                {entry.path(), outputFolder / fs::relative(entry.path(), folder), -1, ""});
        }
    }
    std::sort(jobs.begin(), jobs.end(),
              [](const Job &a, const Job &b) { return a.input < b.input; });
    return jobs;
}

// One input path a line; relative paths keep their folders below the output folder.
std::vector<Job> JobsFromList(const fs::path &list, const fs::path &outputFolder) {
    std::ifstream in(list);
    if (!in) {
        throw CommandError("list file \"" + list.string() + "\" cannot be read");
    }
    std::vector<Job> jobs;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const fs::path input(line);
        const fs::path relative = input.is_absolute() ? input.filename() : input.lexically_normal();
        jobs.push_back({input, outputFolder / relative, -1, ""});
    }
    return jobs;
}

struct Progress {
    std::atomic<std::size_t> done{0};
    std::size_t total = 0;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

std::string Rate(const Progress &progress, std::size_t done, double &secondsLeft) {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - progress.started).count();
    const double rate = elapsed > 0 ? done / elapsed : 0;
    secondsLeft = rate > 0 ? (progress.total - done) / rate : 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f/s", rate);
    return text;
}

void DrawBar(const Progress &progress, bool final) {
    const std::size_t done = progress.done.load();
    double left = 0;
    const std::string rate = Rate(progress, done, left);
    constexpr int kWidth = 30;
    const int filled =
        progress.total == 0 ? kWidth : static_cast<int>(kWidth * done / progress.total);
    std::fprintf(stderr, "\r[%s%s] %zu/%zu  %s  %.0f s left ", std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, '.').c_str(), done, progress.total, rate.c_str(),
                 left);
    if (final)
        std::fprintf(stderr, "\n");
    std::fflush(stderr);
}

void PrintLine(const Progress &progress) {
    const std::size_t done = progress.done.load();
    double left = 0;
    const std::string rate = Rate(progress, done, left);
    std::fprintf(stderr, "progress: %zu/%zu converted (%s, about %.0f s left)\n", done,
                 progress.total, rate.c_str(), left);
}

// Redraws the bar ten times a second, or prints a line every five seconds, until stopped.
class ProgressReporter {
  public:
    ProgressReporter(const Progress &progress, const std::string &mode) : progress_(progress) {
        bar_ = mode == "bar" || (mode == "auto" && ::isatty(STDERR_FILENO));
        quiet_ = mode == "none";
        if (!quiet_)
            thread_ = std::thread([this] { Run(); });
    }
    ~ProgressReporter() { Stop(); }
    void Stop() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (stopped_)
                return;
            stopped_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
        if (!quiet_)
            bar_ ? DrawBar(progress_, true) : PrintLine(progress_);
    }

  private:
    void Run() {
        std::unique_lock<std::mutex> guard(lock_);
        const auto period = bar_ ? std::chrono::milliseconds(100) : std::chrono::seconds(5);
        while (!wake_.wait_for(guard, period, [this] { return stopped_; })) {
            bar_ ? DrawBar(progress_, false) : PrintLine(progress_);
        }
    }

    const Progress &progress_;
    bool bar_ = false;
    bool quiet_ = false;
    bool stopped_ = false;
    std::mutex lock_;
    std::condition_variable wake_;
    std::thread thread_;
};

void Convert(std::vector<Job> &jobs, unsigned threads, Progress &progress) {
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        std::string trace;
        currentTrace = &trace;
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            Job &job = jobs[i];
            std::error_code error;
            fs::create_directories(job.output.parent_path(), error);
            trace.clear();
            job.result =
                KTConverToBStyleMergeData(job.input.string().c_str(), job.output.string().c_str());
            job.lastTrace = trace;
            ++progress.done;
        }
        currentTrace = nullptr;
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread &thread : pool)
        thread.join();
}

int Summarize(const std::vector<Job> &jobs) {
    std::map<int, std::size_t> counts;
    for (const Job &job : jobs)
        ++counts[job.result];
    std::printf("%-8s %-8s %s\n", "result", "inputs", "meaning");
    for (const auto &entry : counts) {
        std::printf("%-8d %-8zu %s\n", entry.first, entry.second, ResultMeaning(entry.first));
    }
    std::size_t failed = jobs.size() - counts[KT_RESULT_OK];
    if (failed > 0) {
        std::printf("\nfailed inputs:\n");
        for (const Job &job : jobs) {
            if (job.result != KT_RESULT_OK) {
                std::printf("%s: result %d: %s\n", job.input.string().c_str(), job.result,
                            job.lastTrace.c_str());
            }
        }
    }
    return failed == 0 ? 0 : 1;
}

int RunBatch(const BatchOptions &options) {
    if (options.folder.empty() == options.listFile.empty()) {
        throw UsageError("batch: give either an input FOLDER or --list FILE");
    }
    ApplyConversionSettings(options.keyFile, options.codePage);
    std::vector<Job> jobs = options.folder.empty()
                                ? JobsFromList(options.listFile, options.outputFolder)
                                : JobsFromFolder(options.folder, options.outputFolder);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned threads = std::max(1u, std::min<unsigned>(options.jobs ? options.jobs : cores,
                                                             static_cast<unsigned>(jobs.size())));
    KTSetTraceSink(KeepLastTraceLine);
    Progress progress;
    progress.total = jobs.size();
    {
        ProgressReporter reporter(progress, options.progress);
        Convert(jobs, threads, progress);
    }
    KTSetTraceSink(nullptr);
    return Summarize(jobs);
}

}  // namespace

void AddBatchCommand(CLI::App &app, int &exitStatus) {
    auto options = std::make_shared<BatchOptions>();
    CLI::App *command = app.add_subcommand(
        "batch",
        "Convert every file below a folder (recursively), or every file a list names, into an "
        "output folder with the same relative names. Shows progress, then a table of result "
        "codes and the inputs that failed. Exit status 0 only when every input converted.");
    command->add_option("FOLDER", options->folder, "folder of input files");
    command->add_option("--list", options->listFile, "file naming one input path a line");
    command->add_option("-o,--output", options->outputFolder, "folder for the outputs")->required();
    command->add_option("-j,--jobs", options->jobs,
                        "conversions at once (default: the number of cores)");
    AddConversionSettingOptions(*command, options->keyFile, options->codePage);
    command
        ->add_option("--progress", options->progress,
                     "auto (a bar on a terminal, lines otherwise), bar, lines or none")
        ->check(CLI::IsMember({"auto", "bar", "lines", "none"}));
    command->callback([options, &exitStatus] { exitStatus = RunBatch(*options); });
}

}  // namespace vizizovive::tools

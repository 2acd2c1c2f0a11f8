#include "tools/batch_progress.h"

#include "tools/commands.h"
#include "tools/host_system.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace vizizovive::tools {

// The limit of 0.95 keeps "1.0 s" from appearing: 0.94 gives "0.9 s", 0.95 gives "1 s". From an
// hour on the seconds are dropped, so 3725 gives "1 h 2 min".
std::string Duration(double seconds) {
    const long whole = static_cast<long>(seconds + 0.5);
    char text[48];
    if (seconds < 0.95) {
        std::snprintf(text, sizeof text, "%.1f s", seconds);
    } else if (whole < 60) {
        std::snprintf(text, sizeof text, "%ld s", whole);
    } else if (whole < 3600) {
        std::snprintf(text, sizeof text, "%ld min %ld s", whole / 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld h %ld min", whole / 3600, whole % 3600 / 60);
    }
    return text;
}

namespace {

// Counts, elapsed time and, once there is a rate to go by, the time left.
std::string ProgressText(const Progress &progress) {
    const std::size_t converted = progress.converted.load();
    const std::size_t failed = progress.failed.load();
    const std::size_t kept = progress.kept.load();
    const std::size_t done = converted + failed + kept;
    const double elapsed = progress.Elapsed();
    std::string text = std::to_string(done) + "/" + std::to_string(progress.total) + ": " +
                       std::to_string(converted) + " converted, " + std::to_string(failed) +
                       " failed, " + (kept > 0 ? std::to_string(kept) + " kept, " : "") +
                       Duration(elapsed) + " elapsed";
    // The rate so far is taken to hold: 20 of 100 done in 10 s leave 80 * 10 / 20 = 40 s.
    if (done > 0 && done < progress.total && elapsed >= 0.5) {
        text += ", about " + Duration((progress.total - done) * elapsed / done) + " left";
    }
    return text;
}

int TerminalWidth() {
    return host::TerminalColumns();
}

// The bar takes what the terminal leaves after the text, so the line never wraps.
void DrawBar(const Progress &progress, bool final) {
    const std::string text = ProgressText(progress);
    // The 4 columns are two brackets, a space and one left free at the edge. With 80 columns and
    // 50 characters of text, room is 26; below 10 the bar gives way to the text alone.
    const int room = TerminalWidth() - static_cast<int>(text.size()) - 4;
    std::string line = text;
    if (room >= 10) {
        const int width = std::min(room, 40);
        const std::size_t done =
            progress.converted.load() + progress.failed.load() + progress.kept.load();
        const int filled =
            progress.total == 0 ? width : static_cast<int>(width * done / progress.total);
        line = "[" + std::string(filled, '#') + std::string(width - filled, '.') + "] " + text;
    } else {
        line = line.substr(0, static_cast<std::size_t>(std::max(0, TerminalWidth() - 1)));
    }
    // Erasing the line removes what a longer earlier text left behind.
    std::fprintf(stderr, "\r\033[K%s%s", line.c_str(), final ? "\n" : "");
    std::fflush(stderr);
}

void PrintLine(const Progress &progress) {
    std::fprintf(stderr, "progress: %s\n", ProgressText(progress).c_str());
}

}  // namespace

ProgressReporter::ProgressReporter(const Progress &progress, const std::string &mode)
    : progress(progress) {
    // The bar's escape sequences only go to a terminal that knows them; elsewhere "bar" is
    // lines.
    const char *term = std::getenv("TERM");
    const bool capableTerminal =
        host::IsTerminal(2) && term != nullptr && std::string(term) != "dumb";
    bar = (mode == "bar" || mode == "auto") && capableTerminal;
    if (mode == "bar" && !capableTerminal) {
        std::cerr << PROGRAM_NAME
                  << " batch: --progress bar needs a terminal; the progress comes as lines\n";
    }
    quiet = mode == "none";
    if (!quiet) {
        thread = std::thread([this] { Run(); });
    }
}

void ProgressReporter::Abandon() {
    {
        std::lock_guard<std::mutex> guard(lock);
        quiet = true;
    }
    Stop();
}

void ProgressReporter::Stop() {
    {
        std::lock_guard<std::mutex> guard(lock);
        if (stopped) {
            return;
        }
        stopped = true;
    }
    // The lock is released by now, since Run needs it to wake and see stopped; joining with it
    // held would deadlock.
    wake.notify_all();
    if (thread.joinable()) {
        thread.join();
    }
    if (!quiet) {
        bar ? DrawBar(progress, true) : PrintLine(progress);
    }
}

void ProgressReporter::Run() {
    std::unique_lock<std::mutex> guard(lock);
    const auto period = bar ? std::chrono::milliseconds(100) : std::chrono::seconds(5);
    // The predicate is tested before the wait, so an earlier stop is not missed. A timeout returns
    // false and leads to a report.
    while (!wake.wait_for(guard, period, [this] { return stopped; })) {
        bar ? DrawBar(progress, false) : PrintLine(progress);
    }
}

}  // namespace vizizovive::tools

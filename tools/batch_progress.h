// The progress of vizizovive batch: counts, a bar on a terminal or lines otherwise.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace vizizovive::tools {

struct Progress {
    std::atomic<std::size_t> converted{0};
    std::atomic<std::size_t> failed{0};
    std::atomic<std::size_t> kept{0};  // whole outputs that --skip-existing kept
    std::size_t total = 0;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    double Elapsed() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
};

// "0.4 s", "12 s", "3 min 5 s", "1 h 2 min".
std::string Duration(double seconds);

// Redraws the bar ten times a second, or prints a line every five seconds, until stopped.
class ProgressReporter {
  public:
    // mode: "auto" (a bar on a terminal, lines otherwise), "bar", "lines" or "none".
    ProgressReporter(const Progress &progress, const std::string &mode);
    ~ProgressReporter() { Stop(); }
    // Stops the reports and shows the last one.
    void Stop();
    // Stops the reports without a last one: the run was refused, and its one line says why.
    void Abandon();

  private:
    void Run();

    const Progress &progress;
    bool bar = false;
    bool quiet = false;
    bool stopped = false;
    std::mutex lock;
    std::condition_variable wake;
    std::thread thread;
};

}  // namespace vizizovive::tools

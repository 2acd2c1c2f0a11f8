// SIGINT and SIGTERM while work is in progress: caught, so that conversions already running
// finish and clean up after themselves, and the command can report and exit 128 + the signal.
#pragma once

namespace vizizovive::tools {

class InterruptWatch {
  public:
    // Catches the signals from now on, until the process ends: one that comes after the work, as
    // the process ends and the library removes its picture workspace, would otherwise kill it
    // halfway through that removal and leave the workspace behind. Such a signal is too late to
    // stop anything, and the process ends as it was going to.
    InterruptWatch();
    InterruptWatch(const InterruptWatch &) = delete;
    InterruptWatch &operator=(const InterruptWatch &) = delete;

    // The signal caught since the watch began, or 0.
    static int Caught();
};

// "SIGINT" or "SIGTERM".
const char *SignalName(int signal);

}  // namespace vizizovive::tools

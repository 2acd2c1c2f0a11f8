// SIGINT and SIGTERM while work is in progress: caught, so that conversions already running
// finish and clean up after themselves, and the command can report and exit 128 + the signal.
#pragma once

namespace vizizovive::tools {

class InterruptWatch {
  public:
    InterruptWatch();   // catches the signals from now on
    ~InterruptWatch();  // restores what they did before
    InterruptWatch(const InterruptWatch &) = delete;
    InterruptWatch &operator=(const InterruptWatch &) = delete;

    // The signal caught since the watch began, or 0.
    static int Caught();
};

// "SIGINT" or "SIGTERM".
const char *SignalName(int signal);

}  // namespace vizizovive::tools

/*
 * Records the first SIGINT or SIGTERM that arrives while a watch object lives, in one process-wide
 * atomic that Caught reads; the work has to ask, since the handler stops nothing itself.
 */
#include "tools/interrupt.h"

#include <signal.h>

#include <atomic>

namespace vizizovive::tools {

namespace {

std::atomic<int> caughtSignal{0};
struct sigaction formerInterrupt {};
struct sigaction formerTerminate {};

void Remember(int signal) {
    int none = 0;
    // Only a stored 0 is replaced, so a SIGTERM after a SIGINT leaves SIGINT recorded.
    caughtSignal.compare_exchange_strong(none, signal);
}

}  // namespace

InterruptWatch::InterruptWatch() {
    caughtSignal.store(0);
    struct sigaction action {};
    action.sa_handler = Remember;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &formerInterrupt);
    sigaction(SIGTERM, &action, &formerTerminate);
}

InterruptWatch::~InterruptWatch() {
    sigaction(SIGINT, &formerInterrupt, nullptr);
    sigaction(SIGTERM, &formerTerminate, nullptr);
}

int InterruptWatch::Caught() {
    return caughtSignal.load();
}

const char *SignalName(int signal) {
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}

}  // namespace vizizovive::tools

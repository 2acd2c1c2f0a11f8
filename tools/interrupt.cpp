#include "tools/interrupt.h"

#include <csignal>

#include "tools/host_system.h"

namespace vizizovive::tools {

InterruptWatch::InterruptWatch() {
    host::StartCatchingInterrupts();
}

int InterruptWatch::Caught() {
    return host::CaughtInterrupt();
}

const char *SignalName(int signal) {
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}

}  // namespace vizizovive::tools

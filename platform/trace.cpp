/*
 * Passes each line to one process-wide sink, which may be replaced while other threads write.
 */
#include "platform/trace.h"

#include <atomic>

namespace vizizovive::platform {

namespace {
std::atomic<TraceSink> activeSink{nullptr};
}

void WriteTraceLine(const char *line) {
    // Loaded once, so the pointer tested is the pointer called.
    TraceSink sink = activeSink.load(std::memory_order_acquire);
    (sink != nullptr ? sink : DefaultTraceSink)(line);
}

void SetTraceSink(TraceSink sink) {
    activeSink.store(sink, std::memory_order_release);
}

}  // namespace vizizovive::platform

/*
 * Keeps one process-wide hook that can make GUID creation fail; with none set, no fault is
 * reported.
 */
#include <atomic>

#include "platform/guid.h"

namespace vizizovive::platform {

namespace {
std::atomic<GuidFaultHook> activeHook{nullptr};
}

void SetGuidFaultHook(GuidFaultHook hook) {
    activeHook.store(hook, std::memory_order_release);
}

bool GuidFaultInjected() {
    GuidFaultHook hook = activeHook.load(std::memory_order_acquire);
    return hook != nullptr && hook();
}

}  // namespace vizizovive::platform

/*
 * Keeps the process-wide hook in an atomic pointer, so it can be set while other threads ask it.
 */
#include "platform/file_faults.h"

#include <atomic>

namespace vizizovive::platform {

namespace {
std::atomic<FileFaultHook> activeHook{nullptr};
}

void SetFileFaultHook(FileFaultHook hook) {
    activeHook.store(hook, std::memory_order_release);
}

bool FileFaultInjected(FileOperation operation, const char *path) {
    // Loaded once, so the pointer tested is the pointer called.
    FileFaultHook hook = activeHook.load(std::memory_order_acquire);
    return hook != nullptr && hook(operation, path);
}

}  // namespace vizizovive::platform

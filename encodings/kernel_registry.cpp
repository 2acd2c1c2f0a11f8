#include "encodings/kernel_registry.h"

#include <atomic>

#include "encodings/kernels_x86.h"

namespace vizizovive {

namespace {

std::atomic<const BlockKernel *> &ActiveSlot() {
    static std::atomic<const BlockKernel *> active{AvailableKernels().back()};
    return active;
}

// Made while the library loads, never at first use on a converting thread: see "Process-wide
// objects" in CONTRIBUTING.md.
const bool registryMadeAtLoad = (ActiveSlot(), true);

}  // namespace

std::vector<const BlockKernel *> AvailableKernels() {
    std::vector<const BlockKernel *> kernels = {&PortableKernel()};
    for (const BlockKernel *kernel : X86Kernels()) {
        kernels.push_back(kernel);
    }
    return kernels;
}

const BlockKernel &ActiveKernel() {
    return *ActiveSlot().load(std::memory_order_acquire);
}

// Called by the tests and benchmarks only (see kernel_registry.h).
// cppcheck-suppress unusedFunction
Status ForceKernel(std::string_view name) {
    for (const BlockKernel *kernel : AvailableKernels()) {
        if (name == kernel->name) {
            ActiveSlot().store(kernel, std::memory_order_release);
            return {};
        }
    }
    return {STATUS_REFUSED, "this processor runs no block kernel of that name", 0};
}

}  // namespace vizizovive

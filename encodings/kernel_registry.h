// Which form of the block loops runs: the fastest that this processor reports, unless a test
// or a benchmark forces one by name (their switch is the environment variable that
// KERNEL_SWITCH_VARIABLE names, which they read and pass to ForceKernel; the library itself
// never reads it).
#pragma once

#include <string_view>
#include <vector>

#include "encodings/block_kernel.h"
#include "platform/status.h"

namespace vizizovive {

constexpr char KERNEL_SWITCH_VARIABLE[] = "VIZIZOVIVE_KERNEL";

// Every form this processor runs, the plain one first.
std::vector<const BlockKernel *> AvailableKernels();

// The form in use: the fastest, chosen while the library loads, or the one forced.
const BlockKernel &ActiveKernel();

// Makes the form of that name ("portable", "ssse3", "avx2", "avx512vbmi") the one in use from now
// on; refused, with the active form kept, when this processor does not run one of that name. Called
// before any conversion starts, as a program's first step.
[[nodiscard]] Status ForceKernel(std::string_view name);

}  // namespace vizizovive

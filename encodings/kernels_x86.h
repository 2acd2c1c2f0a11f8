// The SSSE3, AVX2 and AVX-512 VBMI forms of the block loops, for the processors that run them.
#pragma once

#include <vector>

#include "encodings/block_kernel.h"

namespace vizizovive {

// The x86 forms this processor runs, slowest first; none on other processors.
std::vector<const BlockKernel *> X86Kernels();

}  // namespace vizizovive

// A block of plain bytes for each thread that asks, of one size for the whole program: what a
// thread keeps of its own between calls (its last conversion's outcome). It is kept until the
// thread ends or the library is unloaded, whichever comes first, with nothing run at a thread's
// end that could keep the library mapped (see "Process-wide objects" in CONTRIBUTING.md).
#pragma once

#include <cstddef>

namespace vizizovive::platform {

constexpr std::size_t THREAD_BLOCK_SIZE = 4096;

// The calling thread's block, zero-filled when first given, aligned for any object; null where
// no memory was left for it.
void *ThisThreadsBlock();

}  // namespace vizizovive::platform

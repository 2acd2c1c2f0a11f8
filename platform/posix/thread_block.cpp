#include "platform/thread_block.h"

#include <cstddef>

namespace vizizovive::platform {

namespace {

// Plain data: the C library frees each thread's copy with the thread, and the library's own
// with dlclose, and runs nothing for it.
alignas(std::max_align_t) thread_local unsigned char threadBlock[THREAD_BLOCK_SIZE];

}  // namespace

void *ThisThreadsBlock() {
    return threadBlock;
}

}  // namespace vizizovive::platform

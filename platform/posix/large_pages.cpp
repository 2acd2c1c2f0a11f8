#include "platform/large_pages.h"

#include <sys/mman.h>

#include <cstdint>

#include "platform/locked_memory.h"

namespace vizizovive::platform {

// Only the pages that lie wholly within the memory: the pages at its ends may be shared with
// other allocations, whose mapping is not ours to change. A kernel without transparent huge
// pages, or with them turned off, refuses or ignores the advice, and the pages stay small.
void AdviseLargePages(void *memory, std::size_t length) {
    if (length < LARGE_PAGES_LEAST) {
        return;
    }
#ifdef MADV_HUGEPAGE
    const std::uintptr_t page = LockedPageSize();
    const auto begin = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t end = (begin + length) / page * page;
    if (end > first) {
        (void)::madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
    }
#else
    (void)memory;
#endif
}

}  // namespace vizizovive::platform

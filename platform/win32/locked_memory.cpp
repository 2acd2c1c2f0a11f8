#include "platform/locked_memory.h"

#include <windows.h>

#include <new>

namespace vizizovive::platform {

std::size_t LockedPageSize() {
    static const std::size_t pageSize = [] {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return static_cast<std::size_t>(info.dwPageSize);
    }();
    return pageSize;
}

namespace {

// Made while the library loads, never at first use on a converting thread: see "Process-wide
// objects" in CONTRIBUTING.md.
const bool pageSizeMadeAtLoad = (LockedPageSize(), true);

}  // namespace

// Windows has no flag that keeps pages out of a dump that a host writes of itself; locking
// keeps them out of the page file.
void *AllocateLockedPages(std::size_t size) {
    const std::size_t length = WholeLockedPages(size);
    void *pages = VirtualAlloc(nullptr, length, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (pages == nullptr) {
        throw std::bad_alloc();
    }
    (void)VirtualLock(pages, length);  // beyond the working set's minimum they stay unlocked
    return pages;
}

void FreeLockedPages(void *pages, std::size_t size) {
    (void)VirtualUnlock(pages, WholeLockedPages(size));  // pages that were never locked
    VirtualFree(pages, 0, MEM_RELEASE);
}

}  // namespace vizizovive::platform

#include "platform/locked_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace vizizovive::platform {

std::size_t LockedPageSize() {
    static const std::size_t pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return pageSize;
}

void *AllocateLockedPages(std::size_t size) {
    const std::size_t length = WholeLockedPages(size);
    void *pages =
        ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) {
        throw std::bad_alloc();
    }
#ifdef MADV_DONTDUMP
    (void)::madvise(pages, length, MADV_DONTDUMP);  // a kernel without it dumps them
#endif
    (void)::mlock(pages, length);  // beyond RLIMIT_MEMLOCK the pages stay unlocked
    return pages;
}

void FreeLockedPages(void *pages, std::size_t size) {
    const std::size_t length = WholeLockedPages(size);
    (void)::munlock(pages, length);  // pages that were never locked need no unlocking
    ::munmap(pages, length);
}

}  // namespace vizizovive::platform

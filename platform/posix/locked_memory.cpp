#include "platform/locked_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

#include "platform/large_pages.h"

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
    AdviseLargePages(pages, length);  // a large record's keystream
    // Locked as they are first written, so that a large secret of which little is used (a
    // keystream) costs only the pages it uses; beyond RLIMIT_MEMLOCK the pages stay unlocked.
#ifdef MLOCK_ONFAULT
    if (::mlock2(pages, length, MLOCK_ONFAULT) != 0) {
        (void)::mlock(pages, length);
    }
#else
    (void)::mlock(pages, length);
#endif
    return pages;
}

void FreeLockedPages(void *pages, std::size_t size) {
    const std::size_t length = WholeLockedPages(size);
    (void)::munlock(pages, length);  // pages that were never locked need no unlocking
    ::munmap(pages, length);
}

}  // namespace vizizovive::platform

// Memory for secrets: whole pages, kept out of core dumps and locked in memory (kept out of
// swap) where the system permits; a process whose lock limit is reached gets the pages
// unlocked rather than none.
#pragma once

#include <cstddef>

namespace vizizovive::platform {

// size rounded up to whole pages, zero-filled; raises std::bad_alloc when there is no memory.
void *AllocateLockedPages(std::size_t size);
// Frees what AllocateLockedPages gave for the same size; the caller wipes it first.
void FreeLockedPages(void *pages, std::size_t size);
std::size_t LockedPageSize();

// size rounded up to whole pages.
inline std::size_t WholeLockedPages(std::size_t size) {
    const std::size_t page = LockedPageSize();
    return (size + page - 1) / page * page;
}

}  // namespace vizizovive::platform

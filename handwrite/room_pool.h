// The locked rooms of the re-saver's pictures, kept for the next re-save once they are wiped.
//
// A room is whole pages kept out of core dumps and locked (platform/locked_memory.h). Making
// and unmaking them (mmap, mlock, munmap) takes the process's memory map lock and makes every
// thread drop its cached translations, so hosts that re-save on many threads at once would wait
// on each other there; a re-save takes its rooms from this pool instead, and gives them back.
#pragma once

#include <cstddef>

namespace vizizovive::handwrite {

// At least size bytes of zeros in locked pages; raises std::bad_alloc when there is no memory.
void *TakeRoom(std::size_t size);

// Gives back what TakeRoom gave for the same size. The caller has wiped what it wrote, so the
// room is zeros again; it is kept for the next re-save, or let go where the pool is full.
void GiveBackRoom(void *room, std::size_t size) noexcept;

}  // namespace vizizovive::handwrite

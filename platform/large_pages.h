// Large buffers in large pages. A buffer of many megabytes that a conversion writes from one end
// to the other (a large record's text, its document) costs a page fault for each 4 KiB where the
// system maps it in pages of that size: a 100 MB record's fresh buffers were a quarter of its
// conversion. Mapped in the system's large pages (2 MiB on x86-64 Linux), the same buffer takes
// a fault for each 2 MiB. Smaller buffers are left as they are: they are kept from one
// conversion to the next and faulted in once.
#pragma once

#include <cstddef>
#include <string>

namespace vizizovive::platform {

// Buffers from this size up are worth mapping in large pages (two of them at least).
constexpr std::size_t LARGE_PAGES_LEAST = 4 * 1024 * 1024;

// Asks the system to map the whole pages within [memory, memory + length) in large pages, where
// it has them and length reaches LARGE_PAGES_LEAST; where it cannot, nothing changes. Called
// before the memory is first written, so that its first faults already take large pages.
void AdviseLargePages(void *memory, std::size_t length);

// Gives an empty string room for exactly length bytes (a fresh string takes the capacity it is
// asked for), in large pages when it is long, before anything is written there.
inline void ReserveFreshRoom(std::string &fresh, std::size_t length) {
    fresh.reserve(length);
    AdviseLargePages(&fresh[0], fresh.capacity());
}

}  // namespace vizizovive::platform

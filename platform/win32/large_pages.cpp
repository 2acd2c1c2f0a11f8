#include "platform/large_pages.h"

namespace vizizovive::platform {

// Windows maps memory in large pages only when it is allocated so (VirtualAlloc with
// MEM_LARGE_PAGES), which needs the "Lock pages in memory" right that a host seldom holds; a
// buffer already allocated cannot be moved to them. Its pages stay as they are.
void AdviseLargePages(void *memory, std::size_t length) {
    (void)memory;
    (void)length;
}

}  // namespace vizizovive::platform

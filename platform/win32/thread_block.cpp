#include "platform/thread_block.h"

#include <windows.h>

namespace vizizovive::platform {

namespace {

// MinGW's thread_local is emulated, and keeps each thread's copy after the DLL is unloaded.
// A fiber-local slot instead: the system calls FreeBlock for a thread's block when the thread
// ends, and for every thread's block when the slot is freed as the library is unloaded.
void WINAPI FreeBlock(void *block) {
    if (block != nullptr) {
        HeapFree(GetProcessHeap(), 0, block);
    }
}

struct BlockSlot {
    BlockSlot() : index(FlsAlloc(FreeBlock)) {}
    BlockSlot(const BlockSlot &) = delete;
    BlockSlot &operator=(const BlockSlot &) = delete;
    ~BlockSlot() {
        if (index != FLS_OUT_OF_INDEXES) {
            FlsFree(index);
        }
    }
    DWORD index;
};

// Made while the library loads: see "Process-wide objects" in CONTRIBUTING.md.
const BlockSlot blockSlot;

}  // namespace

void *ThisThreadsBlock() {
    if (blockSlot.index == FLS_OUT_OF_INDEXES) {
        return nullptr;
    }
    void *block = FlsGetValue(blockSlot.index);
    if (block == nullptr) {
        // The process heap gives memory aligned for any object.
        block = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, THREAD_BLOCK_SIZE);
        if (block != nullptr && !FlsSetValue(blockSlot.index, block)) {
            HeapFree(GetProcessHeap(), 0, block);
            block = nullptr;
        }
    }
    return block;
}

}  // namespace vizizovive::platform

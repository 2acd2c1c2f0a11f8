#include "platform/code_page.h"

#include <windows.h>

namespace vizizovive::platform {

namespace {

// The system's ANSI code page does not change while the process runs: one table serves.
struct SystemTable {
    unsigned char flags[256];
    SystemTable() {
        for (int byte = 0; byte < 256; ++byte) {
            flags[byte] = IsDBCSLeadByte(static_cast<BYTE>(byte)) ? 1 : 0;
        }
    }
};

// Made while the library loads, never at first use on a converting thread: see "Process-wide
// objects" in CONTRIBUTING.md.
const SystemTable systemTable;

}  // namespace

int SystemCodePage() {
    return static_cast<int>(GetACP());
}

const unsigned char *SystemLeadByteTable() {
    return systemTable.flags;
}

}  // namespace vizizovive::platform

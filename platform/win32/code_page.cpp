#include "platform/code_page.h"

#include <windows.h>

namespace vizizovive::platform {

// Windows has an ANSI code page of its own, which the process cannot change.
bool IsLeadByte(unsigned char byte) {
    return IsDBCSLeadByte(byte) != FALSE;
}

// The system's code page does not change while the process runs: one table serves.
const unsigned char *LeadByteTable() {
    static const struct Table {
        unsigned char flags[256];
        Table() {
            for (int byte = 0; byte < 256; ++byte) {
                flags[byte] = IsDBCSLeadByte(static_cast<BYTE>(byte)) ? 1 : 0;
            }
        }
    } table;
    return table.flags;
}

namespace {

// Made while the library loads, never at first use on a converting thread: see "Process-wide
// objects" in CONTRIBUTING.md.
const bool leadBytesMadeAtLoad = (LeadByteTable(), true);

}  // namespace

int ActiveCodePage() {
    return static_cast<int>(GetACP());
}

Status SetActiveCodePage(int) {
    return {STATUS_REFUSED, "Windows takes the code page from the system", 0};
}

}  // namespace vizizovive::platform

#include "platform/code_page.h"

#include <windows.h>

namespace vizizovive::platform {

#ifdef VIZIZOVIVE_TEST_SEAMS
int SystemCodePage() {
    return static_cast<int>(GetACP());
}
#endif

// The system's ANSI code page does not change while the process runs: one table serves.
const unsigned char *SystemLeadByteTable() {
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
const bool leadBytesMadeAtLoad = (SystemLeadByteTable(), true);

}  // namespace

}  // namespace vizizovive::platform

#include "platform/code_page.h"

#include <windows.h>

namespace vizizovive::platform {

// Windows has an ANSI code page of its own, which the process cannot change.
bool IsLeadByte(unsigned char byte) {
    return IsDBCSLeadByte(byte) != FALSE;
}

int ActiveCodePage() {
    return static_cast<int>(GetACP());
}

bool SetActiveCodePage(int) {
    return false;
}

}  // namespace vizizovive::platform

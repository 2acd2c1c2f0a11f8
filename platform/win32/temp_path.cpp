#include "platform/temp_path.h"

#include <windows.h>

#include <vector>

#include "platform/error.h"
#include "platform/win32/wide_path.h"

namespace vizizovive::platform {

// Through the wide query: a temporary folder that the ANSI code page cannot hold is given by
// its short name.
std::string TemporaryFolder() {
    std::vector<wchar_t> wide(WIDE_PATH_ROOM);
    const DWORD length = GetTempPathW(WIDE_PATH_ROOM, wide.data());
    if (length == 0 || length >= WIDE_PATH_ROOM) {
        throw PlatformError("The system names no folder for temporary files");
    }
    return AnsiPath(std::wstring(wide.data(), length));
}

}  // namespace vizizovive::platform

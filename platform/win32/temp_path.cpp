#include "platform/temp_path.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/wide_path.h"

namespace vizizovive::platform {

// GetTempPathA's contract, through the wide query: a temporary folder that the ANSI code page
// cannot hold is given by its short name.
std::uint32_t GetTempDirectory(char *buffer, std::uint32_t size) {
    std::vector<wchar_t> wide(WIDE_PATH_ROOM);
    const DWORD length = GetTempPathW(WIDE_PATH_ROOM, wide.data());
    if (length == 0 || length >= WIDE_PATH_ROOM) {
        return 0;
    }
    const std::string folder = AnsiPath(std::wstring(wide.data(), length));
    if (folder.size() + 1 > size) {
        return static_cast<std::uint32_t>(folder.size() + 1);
    }
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return static_cast<std::uint32_t>(folder.size());
}

}  // namespace vizizovive::platform

#include "platform/temp_path.h"

#include <windows.h>

#include <vector>

#include "platform/error.h"
#include "platform/win32/wide_path.h"

namespace vizizovive::platform {

namespace {

// The first of TMP and TEMP that is set, as GetTempPath reads them, ending in a separator.
std::wstring ConfiguredFolder() {
    std::vector<wchar_t> value(WIDE_PATH_ROOM);
    for (const wchar_t *name : {L"TMP", L"TEMP"}) {
        const DWORD length = GetEnvironmentVariableW(name, value.data(), WIDE_PATH_ROOM);
        if (length > 0 && length < WIDE_PATH_ROOM) {
            std::wstring folder(value.data(), length);
            if (folder.back() != L'\\' && folder.back() != L'/') {
                folder += L'\\';
            }
            return folder;
        }
    }
    return std::wstring();
}

}  // namespace

// Through the wide query: a temporary folder that the ANSI code page cannot hold is given by
// its short name. GetTempPath names no folder longer than MAX_PATH; such a folder is taken
// from TMP or TEMP as GetTempPath would take it, and reached through the long-path prefix.
std::string TemporaryFolder() {
    std::vector<wchar_t> wide(WIDE_PATH_ROOM);
    const DWORD length = GetTempPathW(WIDE_PATH_ROOM, wide.data());
    if (length > 0 && length < WIDE_PATH_ROOM) {
        return AnsiPath(std::wstring(wide.data(), length));
    }
    const std::wstring configured =
        GetLastError() == ERROR_FILENAME_EXCED_RANGE ? ConfiguredFolder() : std::wstring();
    if (configured.empty()) {
        throw PlatformError("The system names no folder for temporary files");
    }
    return AnsiPath(configured);
}

}  // namespace vizizovive::platform

#include "platform/module_path.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/win32/wide_path.h"

namespace vizizovive::platform {

// The module that holds this function: the DLL when the library is one, else the program.
std::string ModuleFolder() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&ModuleFolder), &module)) {
        return std::string();
    }
    std::vector<wchar_t> path(WIDE_PATH_ROOM);
    const DWORD length = GetModuleFileNameW(module, path.data(), WIDE_PATH_ROOM);
    if (length == 0 || length >= WIDE_PATH_ROOM) {
        return std::string();
    }
    return FolderOfPath(AnsiPath(std::wstring(path.data(), length)));
}

}  // namespace vizizovive::platform

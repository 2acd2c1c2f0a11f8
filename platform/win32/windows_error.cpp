#include "platform/win32/windows_error.h"

#include "platform/error.h"

#include <windows.h>

namespace vizizovive::platform {

std::string WindowsErrorText(unsigned long errorCode) {
    char *buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, errorCode, 0, reinterpret_cast<char *>(&buffer), 0, nullptr);
    std::string text = length > 0 && buffer != nullptr ? std::string(buffer, length)
                                                       : "error " + std::to_string(errorCode);
    if (buffer != nullptr) {
        LocalFree(buffer);
    }
    // The system's messages end in a line break, which a trace line must not hold.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

void ClearSystemError() {
    SetLastError(0);
}

int LastSystemError() {
    return static_cast<int>(GetLastError());
}

std::string SystemErrorText(int error) {
    return WindowsErrorText(static_cast<unsigned long>(error));
}

}  // namespace vizizovive::platform

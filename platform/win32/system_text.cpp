#include "platform/system_text.h"

#include <windows.h>

#include <climits>

namespace vizizovive::platform {

namespace {

// The most characters converted at once: an outcome's texts are shorter.
constexpr int WIDE_ROOM = 4096;

}  // namespace

std::size_t SystemTextAsUtf8(const char *text, std::size_t length, char *out, std::size_t room) {
    wchar_t wide[WIDE_ROOM];
    const int taken =
        length < static_cast<std::size_t>(WIDE_ROOM) ? static_cast<int>(length) : WIDE_ROOM;
    const int wideLength =
        taken > 0 ? MultiByteToWideChar(CP_ACP, 0, text, taken, wide, WIDE_ROOM) : 0;
    const int outRoom = room < static_cast<std::size_t>(INT_MAX) ? static_cast<int>(room) : INT_MAX;
    const int written = wideLength > 0 ? WideCharToMultiByte(CP_UTF8, 0, wide, wideLength, out,
                                                             outRoom, nullptr, nullptr)
                                       : 0;
    return written > 0 ? static_cast<std::size_t>(written) : 0;
}

}  // namespace vizizovive::platform

// The system's texts (a path, an error's words) as UTF-8, for what a host reads whatever its
// code page: bytes as they are on POSIX, where paths are the host's bytes; converted from the
// ANSI code page of the process on Windows.
#pragma once

#include <cstddef>

namespace vizizovive::platform {

// The most bytes of UTF-8 that one byte of the system's text becomes.
constexpr std::size_t UTF8_ROOM_PER_BYTE = 3;

// Writes text (length bytes) as UTF-8 to out, which has room for UTF8_ROOM_PER_BYTE bytes per
// byte of text (or is cut there); returns how many bytes it wrote. Allocates nothing.
std::size_t SystemTextAsUtf8(const char *text, std::size_t length, char *out, std::size_t room);

}  // namespace vizizovive::platform

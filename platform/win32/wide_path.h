// Paths in the ANSI code page, as the conversion's callers give them, turned into the wide
// form the system's W functions take: made absolute, and with the \\?\ prefix when they are
// long, so that paths beyond MAX_PATH open as shorter ones do.
#pragma once

#include <string>

namespace vizizovive::platform {

// The longest path Windows takes, \\?\ prefix and all.
constexpr unsigned long WIDE_PATH_ROOM = 32768;

// Empty when the path does not convert from the ANSI code page.
std::wstring WidePath(const char *path);

// A system path in the ANSI code page. One that the code page cannot hold (Hangul under 936)
// is given by its short name, plain ASCII where the file system keeps short names; empty when
// there is none.
std::string AnsiPath(const std::wstring &path);

}  // namespace vizizovive::platform

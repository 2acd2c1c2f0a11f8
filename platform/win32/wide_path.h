// Paths in the ANSI code page, as the conversion's callers give them, turned into the wide
// form the system's W functions take: made absolute, and with the \\?\ prefix when they are
// long, so that paths beyond MAX_PATH open as shorter ones do.
#pragma once

#include <string>

namespace vizizovive::platform {

// The longest path Windows takes, \\?\ prefix and all.
constexpr unsigned long WIDE_PATH_ROOM = 32768;

// A path that a host gave in UTF-16 (the W functions), as the library carries it: UTF-8 after
// this mark, a control byte, which no Windows name holds and so no path in the ANSI code page
// begins with. Every step that takes a path apart or turns it wide knows the mark.
constexpr char UTF16_PATH_MARK = '\x01';

// The marked form of a host's UTF-16 path; empty when it is not valid UTF-16.
std::string MarkedPath(const wchar_t *path);

inline bool IsMarkedPath(const char *path) {
    return path[0] == UTF16_PATH_MARK;
}

// Empty when the path does not convert from the ANSI code page (or, marked, from UTF-8).
std::wstring WidePath(const char *path);

// A system path in the ANSI code page. One that the code page cannot hold (Hangul under 936)
// is given by its short name, plain ASCII where the file system keeps short names; empty when
// there is none.
std::string AnsiPath(const std::wstring &path);

}  // namespace vizizovive::platform

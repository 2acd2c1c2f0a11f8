// The lead-byte test of the active multibyte ANSI code page.
//
// Windows takes the code page from the system. POSIX has none, so the process keeps one of its
// own: 936 until the host sets another (the code page the records come from).
#pragma once

namespace vizizovive::platform {

bool IsLeadByte(unsigned char byte);

int ActiveCodePage();

// Returns false, keeping the former code page, for a value that is not a positive number.
bool SetActiveCodePage(int codePage);

}  // namespace vizizovive::platform

// The lead-byte test of the active multibyte ANSI code page.
//
// Windows takes the code page from the system. POSIX has none, so the process keeps one of its
// own: 936 until the host sets another (the code page the records come from).
#pragma once

namespace vizizovive::platform {

bool IsLeadByte(unsigned char byte);

// The same test as a table of 256 flags (1 for a lead byte), for loops over long texts. It
// stays valid for the life of the process; a change of code page selects another table.
const unsigned char *LeadByteTable();

int ActiveCodePage();

// Returns false, keeping the former code page, for a value that is not a positive number.
bool SetActiveCodePage(int codePage);

}  // namespace vizizovive::platform

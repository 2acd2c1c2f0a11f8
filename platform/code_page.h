// The lead-byte test of the active multibyte ANSI code page.
//
// Windows takes the code page from the system. POSIX has none, so the process keeps one of its
// own: 936 until the host sets another (the code page the records come from).
#pragma once

#include "platform/status.h"

namespace vizizovive::platform {

bool IsLeadByte(unsigned char byte);

// The same test as a table of 256 flags (1 for a lead byte), for loops over long texts. It
// stays valid for the life of the process; a change of code page selects another table.
const unsigned char *LeadByteTable();

int ActiveCodePage();

// Whether SetActiveCodePage takes the code page (POSIX; Windows takes the system's).
bool IsKnownCodePage(int codePage);

// Takes the double-byte code pages 932, 936, 949, 950 and 1361, and the single-byte code pages
// of Windows (437, 720, 737, 775, 850, 852, 855, 857, 858, 860 to 866, 869, 874, 1250 to 1258,
// 20127, 28591 to 28599, 28603 and 28605). Refuses any other value, keeping the former code
// page: its lead bytes are unknown, so its texts could be split wrongly.
Status SetActiveCodePage(int codePage);

}  // namespace vizizovive::platform

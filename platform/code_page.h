// The lead-byte test of the code page that record texts are in.
//
// Until the host chooses one, that is the system's: the ANSI code page on Windows, and on POSIX,
// which has none, 936 (the code page the records come from).
#pragma once

#include "platform/status.h"

namespace vizizovive::platform {

bool IsLeadByte(unsigned char byte);

// The same test as a table of 256 flags (1 for a lead byte), for loops over long texts. It
// stays valid for the life of the process; a change of code page selects another table.
const unsigned char *LeadByteTable();

#ifdef VIZIZOVIVE_TEST_SEAMS
// For the tests: the code page that LeadByteTable follows now.
int ActiveCodePage();
#endif

// Whether SetActiveCodePage takes the code page.
bool IsKnownCodePage(int codePage);

// The lead-byte table of a code page SetActiveCodePage takes, else null.
const unsigned char *KnownCodePageLeadBytes(int codePage);

// Takes the double-byte code pages 932, 936, 949, 950 and 1361, and the single-byte code pages
// of Windows (437, 720, 737, 775, 850, 852, 855, 857, 858, 860 to 866, 869, 874, 1250 to 1258,
// 20127, 28591 to 28599, 28603 and 28605), on every system. Refuses any other value, keeping
// the former code page: its lead bytes are unknown, so its texts could be split wrongly.
Status SetActiveCodePage(int codePage);

// The system's side (platform/posix, platform/win32): its code page's lead bytes, which stay
// valid for the life of the process, and for the tests the code page itself.
const unsigned char *SystemLeadByteTable();
#ifdef VIZIZOVIVE_TEST_SEAMS
int SystemCodePage();
#endif

}  // namespace vizizovive::platform

// Who may change a file on Windows, read from its owner and its DACL: the rule a key file is
// held to, as POSIX holds it to its mode and owner.
#pragma once

#include <windows.h>

#include <string>

namespace vizizovive::platform {

// Why the open file (opened with READ_CONTROL, as GENERIC_READ is) may not hold a secret:
// accounts other than its owner, the process's user, SYSTEM and the Administrators may write
// it or change its rights (Everyone, Users, Authenticated Users, another account; a null DACL
// lets everyone), or it belongs to another account than those. Empty when it may.
std::string SecretFileRightsRefusal(HANDLE file);

}  // namespace vizizovive::platform

// Where the conversion finds the payload key. It is a setting, never part of the code, and
// comes from the first of:
//   1. a key that the host set with KTSetPayloadKey;
//   2. the file named by the environment variable VIZIZOVIVE_KEY_FILE;
//   3. the file VIZizoVive.key in the folder of the library file, and where there is none, on
//      POSIX, the one in the system's configuration folder (/etc/vizizovive for a library
//      installed under /usr).
// A key file holds exactly PAYLOAD_KEY_LENGTH raw bytes and is read, with shared access, by
// every conversion that needs it.
#pragma once

#include <string>

#include "secrets/payload_key.h"

namespace vizizovive {

// The key file of 2. and 3.: what the environment names, else the default place.
std::string KeyFilePath();
// The key file of 3. alone.
std::string DefaultKeyFilePath();
// The key file in the system's configuration folder; "" where the build knows none (Windows).
std::string SystemKeyFilePath();

// Fills key from the first source that is set. A key file that is missing, unreadable or of
// another size raises a platform error that names the file and the problem.
void LoadPayloadKey(PayloadKey &key);

// Reads a key file of exactly PAYLOAD_KEY_LENGTH bytes, with shared access. One that is
// missing, unreadable or of another size raises a platform error that names the file and the
// problem, and leaves no key byte in key.
void ReadPayloadKeyFile(const std::string &path, PayloadKey &key);

}  // namespace vizizovive

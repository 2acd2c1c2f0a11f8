// Where the conversion finds the payload key. It is a setting, never part of the code, and
// comes from the first of:
//   1. a key that the host set with KTSetPayloadKey;
//   2. the file named by the environment variable VIZIZOVIVE_KEY_FILE;
//   3. the file VIZizoVive.key in the folder of the library file.
// A key file holds exactly PAYLOAD_KEY_LENGTH raw bytes and is read, with shared access, by
// every conversion that needs it.
#pragma once

#include <string>

#include "secrets/payload_key.h"

namespace vizizovive {

// Fills key from the first source that is set. A key file that is missing, unreadable or of
// another size raises a platform error that names the file and the problem.
void LoadPayloadKey(PayloadKey &key);

// Reads a key file of exactly PAYLOAD_KEY_LENGTH bytes, with shared access. One that is
// missing, unreadable or of another size raises a platform error that names the file and the
// problem, and leaves no key byte in key.
void ReadPayloadKeyFile(const std::string &path, PayloadKey &key);

}  // namespace vizizovive

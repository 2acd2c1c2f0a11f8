// The seal image step: field 20 is unwrapped, re-saved through a temporary file by the GIF
// re-saver and read back (the document encodes it as base64).
#pragma once

#include <string>
#include <string_view>

#include "codecs/payload_key.h"

namespace vizizovive {

// Fills picture (using its capacity) with the bytes of the re-saved picture and returns 0, or
// returns 102 (the field does not unwrap) or 105 (no unique temporary name), which the driver
// traces.
int ResaveSealImage(std::string_view field, const PayloadKey &key, std::string &picture);

}  // namespace vizizovive

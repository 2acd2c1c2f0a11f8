// The seal image step: field 20 is unwrapped, re-saved through a temporary file by the GIF
// re-saver, read back and base64-encoded.
#pragma once

#include <string>

#include "codecs/payload_key.h"

namespace vizizovive {

// Fills base64 with the text of the re-saved picture and returns 0, or returns 102 (the field
// does not unwrap) or 105 (no unique temporary name), which the driver traces.
int EncodeSealImage(const std::string &field, const PayloadKey &key, std::string &base64);

}  // namespace vizizovive

// The system's base64 decoder, where the platform has one (CryptStringToBinaryA on Windows):
// the library holds the text to its strict reading first (codecs/base64_decode.h), then asks
// the system to decode it into room bytes at out.
#pragma once

#include <cstdint>

namespace vizizovive::platform {

// The bytes written, or 0 when the system refuses the text or room is too small.
std::uint32_t SystemDecodeBase64(const char *text, std::uint32_t textLength, unsigned char *out,
                                 std::uint32_t room);

}  // namespace vizizovive::platform

// The strict reading of base64 text that every platform's decoder is held to (see
// base64_decode.h): the decoded size, or 0 when the text is not strict base64.
#pragma once

#include <cstdint>

namespace vizizovive::platform {

// What a base64 text byte is: a 6-bit value (0 to 63), or one of these.
constexpr std::uint8_t BASE64_INVALID = 0xFF;
constexpr std::uint8_t BASE64_SKIPPED = 0xFE;  // CR, LF, space, tab
constexpr std::uint8_t BASE64_PADDING = 0xFD;  // "="

std::uint8_t Base64SymbolValue(unsigned char byte);

std::uint32_t StrictBase64DecodedSize(const unsigned char *text, std::uint32_t length);

}  // namespace vizizovive::platform

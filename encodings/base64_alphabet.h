// The base64 alphabet (RFC 4648), and what each byte of base64 text is to the strict reading
// (see base64_decode.h). Every encoder, decoder and kernel takes its symbols from here.
#pragma once

#include <cstdint>

namespace vizizovive {

// The 64 symbols; the character at index v encodes the 6-bit value v.
inline constexpr char Base64Alphabet[65] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A 6-bit value (0 to 63), or one of these.
constexpr std::uint8_t BASE64_INVALID = 0xFF;
constexpr std::uint8_t BASE64_SKIPPED = 0xFE;  // CR, LF, space, tab
constexpr std::uint8_t BASE64_PADDING = 0xFD;  // "="

std::uint8_t Base64SymbolValue(unsigned char byte);

}  // namespace vizizovive

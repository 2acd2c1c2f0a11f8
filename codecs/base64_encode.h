// Standard base64 (RFC 4648) with "=" padding, as one line without breaks.
#pragma once

#include <cstddef>
#include <string>

namespace vizizovive {

// The 64 symbols; the character at index v encodes the 6-bit value v.
extern const char Base64Alphabet[65];

// Encodes every byte of the string, zero bytes included.
std::string Base64Encode(const std::string &bytes);
std::string Base64Encode(const unsigned char *data, std::size_t length);

}  // namespace vizizovive

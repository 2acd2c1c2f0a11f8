// Standard base64 (RFC 4648) with "=" padding, as one line without breaks.
#pragma once

#include <cstddef>
#include <string>

#include "codecs/simd_kernels.h"

namespace vizizovive {

// The 64 symbols; the character at index v encodes the 6-bit value v.
extern const char Base64Alphabet[65];

// Four characters for every started group of three bytes.
constexpr std::size_t Base64EncodedLength(std::size_t length) {
    return (length + 2) / 3 * 4;
}

// Encodes every byte of the string, zero bytes included.
std::string Base64Encode(const std::string &bytes);
std::string Base64Encode(const unsigned char *data, std::size_t length,
                         const SimdKernel &kernel = ActiveKernel());

// The same into text, whose capacity it uses.
void Base64EncodeInto(const unsigned char *data, std::size_t length, std::string &text);

// Writes the Base64EncodedLength(length) characters of data to out.
void WriteBase64(const unsigned char *data, std::size_t length, char *out,
                 const SimdKernel &kernel = ActiveKernel());

}  // namespace vizizovive

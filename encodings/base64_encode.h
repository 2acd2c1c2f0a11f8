// Standard base64 (RFC 4648) with "=" padding, as one line without breaks.
#pragma once

#include <cstddef>
#include <string>

#include "encodings/kernel_registry.h"

namespace vizizovive {

// Four characters for every started group of three bytes.
constexpr std::size_t Base64EncodedLength(std::size_t length) {
    return (length + 2) / 3 * 4;
}

// Encodes every byte of the string, zero bytes included.
std::string Base64Encode(const std::string &bytes);
std::string Base64Encode(const unsigned char *data, std::size_t length,
                         const BlockKernel &kernel = ActiveKernel());

// Writes the Base64EncodedLength(length) characters of data to out.
void WriteBase64(const unsigned char *data, std::size_t length, char *out,
                 const BlockKernel &kernel = ActiveKernel());

}  // namespace vizizovive

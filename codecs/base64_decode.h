// Strict base64 decoding, in one pass that decodes and checks at once.
//
// Called with out == nullptr, DecodeBase64 stores the decoded size in *outLength. Called with a
// buffer, it takes the buffer's size from *outLength, decodes into it and stores the number of
// bytes written. A buffer smaller than the decoded size, like text that is not strict base64,
// gives a count of 0, and what the buffer then holds is unspecified. The result is true when
// *outLength is non-zero.
//
// Accepted: the standard alphabet (A-Z a-z 0-9 + /) in whole groups of four, "=" padding in the
// last group only ("xx==" or "xxx="), and CR, LF, space and tab anywhere, which are skipped.
// Anything else (another character, padding before the last group or inside it, a character
// after the padding, a count of characters that does not make whole groups) reports 0 bytes, so
// a payload that is not clean base64 fails to unwrap instead of being half decoded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codecs/simd_kernels.h"

namespace vizizovive {

bool DecodeBase64(const char *text, std::uint32_t textLength, unsigned char *out,
                  std::uint32_t *outLength);

// The most bytes a text of length bytes can decode to: blanks and padding only make it fewer.
constexpr std::size_t Base64DecodedBound(std::size_t length) {
    return length / 4 * 3;
}

// The strict reading in one pass into out, which has room bytes (Base64DecodedBound is always
// enough), its whole blocks through kernel. Returns the bytes written, or 0 for text that is not
// strict base64 or does not fit.
std::uint32_t DecodeStrictBase64(const unsigned char *text, std::uint32_t length,
                                 unsigned char *out, std::uint32_t room,
                                 const SimdKernel &kernel = ActiveKernel());

// The decoded size of a strict base64 text, or 0 when it is not one.
std::uint32_t StrictBase64DecodedSize(const unsigned char *text, std::uint32_t length);

// Where a text that is not strict base64 leaves the reading: the offset of the byte that stops
// it (a byte outside the alphabet, "=" too early, a symbol after "="), or length when the text
// ends before a whole group or holds no symbol. For a strict text, length.
std::uint32_t StrictBase64Stop(const unsigned char *text, std::uint32_t length);

}  // namespace vizizovive

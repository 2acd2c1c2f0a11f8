// Strict base64 decoding, in one pass that decodes and checks at once.
//
// Accepted: the standard alphabet (A-Z a-z 0-9 + /) in whole groups of four, "=" padding in the
// last group only ("xx==" or "xxx="), and CR, LF, space and tab anywhere, which are skipped.
// Anything else (another character, padding before the last group or inside it, a character
// after the padding, a count of characters that does not make whole groups), and a text with
// no symbol at all, is refused, so that a payload that is not clean base64 fails to unwrap
// instead of being half decoded. A refusal's where is the byte that stops the reading (a byte
// outside the alphabet, "=" too early, a symbol after "="), or the text's length when the text
// ends before a whole group or holds no symbol.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "encodings/kernel_registry.h"
#include "platform/status.h"

namespace vizizovive {

// The most bytes a text of length bytes can decode to: blanks and padding only make it fewer.
constexpr std::size_t Base64DecodedBound(std::size_t length) {
    return length / 4 * 3;
}

// The strict reading into out, which has room bytes (Base64DecodedBound is always enough), its
// whole blocks through kernel; written is the bytes written. A text that does not fit the room
// is refused where it stops fitting, and what out then holds is unspecified.
Status DecodeStrictBase64(const unsigned char *text, std::uint32_t length, unsigned char *out,
                          std::uint32_t room, std::uint32_t &written,
                          const BlockKernel &kernel = ActiveKernel());

// The same into bytes, whose memory it uses (what bytes held is overwritten, not first
// cleared); bytes is empty after a refusal. A text of more than 4 GiB is refused at its end.
Status DecodeStrictBase64Into(std::string_view text, std::string &bytes);

// The same in the text's own memory, the length bytes at text (which may lie inside a longer
// string): decoding writes three bytes for every four symbols it has read, always behind where
// it reads (every kernel stores only within the block it has loaded), so the text becomes its
// bytes; decoded is how many, at text. After a refusal the text's memory holds some of both.
Status DecodeStrictBase64InPlace(char *text, std::size_t length, std::size_t &decoded);

// The decoded size of a strict base64 text, found by the same reading without writing a byte.
Status StrictBase64DecodedSize(const unsigned char *text, std::uint32_t length,
                               std::uint32_t &size);

}  // namespace vizizovive

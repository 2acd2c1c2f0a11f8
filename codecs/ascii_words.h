// Tests on eight bytes at once, for passing quickly over long runs of plain ASCII text.
#pragma once

#include <cstdint>
#include <cstring>

namespace vizizovive {

inline std::uint64_t LoadWord(const char *bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// True when no byte of word is 0x80 or above. Lead bytes of every double-byte code page here
// are 0x81 or above, so such a word holds only single-byte characters.
inline bool IsAsciiWord(std::uint64_t word) {
    return (word & 0x8080808080808080ull) == 0;
}

// True when some byte of an ASCII word equals c (the classic test for a zero byte).
inline bool HasByte(std::uint64_t word, unsigned char c) {
    const std::uint64_t x = word ^ (0x0101010101010101ull * c);
    return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
}

}  // namespace vizizovive

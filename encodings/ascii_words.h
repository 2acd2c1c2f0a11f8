// Eight bytes at once: loaded, put in byte order, and tested, for passing quickly over long runs
// of plain ASCII text and for the base64 loops.
#pragma once

#include <cstdint>
#include <cstring>

namespace vizizovive {

// The word with its bytes in big-endian order, so that the first byte in memory is the highest.
inline std::uint64_t BigEndianWord(std::uint64_t word) {
#if !(defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
    word = __builtin_bswap64(word);
#endif
    return word;
}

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

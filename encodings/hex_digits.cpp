#include "encodings/hex_digits.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cstring>

namespace vizizovive {

namespace {

// Each byte's two digits, so that a byte is one look-up.
struct HexPairs {
    char of[256][2]{};
    constexpr HexPairs() {
        constexpr char digits[] = "0123456789ABCDEF";
        for (int byte = 0; byte < 256; ++byte) {
            of[byte][0] = digits[byte >> 4];
            of[byte][1] = digits[byte & 15];
        }
    }
};
constexpr HexPairs HEX_PAIRS{};

#ifdef __SSE2__
// The digits of nibbles (0 to 15 in each byte): '0' + n, and 7 more from 10 on ('A' - '9' - 1).
__m128i NibbleDigits(__m128i nibbles) {
    const __m128i letters =
        _mm_and_si128(_mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9)), _mm_set1_epi8('A' - '9' - 1));
    return _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')), letters);
}

// Sixteen bytes a step: their high and low nibbles interleaved, high first, as 32 digits.
std::size_t WriteBlocks(const unsigned char *bytes, std::size_t length, char *out) {
    const __m128i lowNibble = _mm_set1_epi8(0x0F);
    std::size_t done = 0;
    for (; done + 16 <= length; done += 16, out += 32) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + done));
        const __m128i high = _mm_and_si128(_mm_srli_epi16(block, 4), lowNibble);
        const __m128i low = _mm_and_si128(block, lowNibble);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out),
                         NibbleDigits(_mm_unpacklo_epi8(high, low)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16),
                         NibbleDigits(_mm_unpackhi_epi8(high, low)));
    }
    return done;
}
#else
std::size_t WriteBlocks(const unsigned char *, std::size_t, char *) {
    return 0;
}
#endif

}  // namespace

char *WriteUpperHexDigits(const unsigned char *bytes, std::size_t length, char *out) {
    const std::size_t done = WriteBlocks(bytes, length, out);
    out += 2 * done;
    for (std::size_t i = done; i < length; ++i, out += 2) {
        std::memcpy(out, HEX_PAIRS.of[bytes[i]], 2);
    }
    return out;
}

}  // namespace vizizovive

#include "codecs/base64_encode.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace vizizovive {

const char Base64Alphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace {

// The two characters of every 12-bit value, so that three bytes take two look-ups.
struct PairTable {
    char pairs[4096][2];
    PairTable() {
        for (int value = 0; value < 4096; ++value) {
            pairs[value][0] = Base64Alphabet[value >> 6];
            pairs[value][1] = Base64Alphabet[value & 63];
        }
    }
};

const PairTable &Pairs() {
    static const PairTable table;
    return table;
}

inline void EncodeGroup(const PairTable &table, std::uint32_t group, char *out) {
    std::memcpy(out, table.pairs[group >> 12], 2);
    std::memcpy(out + 2, table.pairs[group & 0xFFF], 2);
}

}  // namespace

std::string Base64Encode(const std::string &bytes) {
    return Base64Encode(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
}

// The text is sized once (4 characters per started group of 3) and filled in place; whole
// groups go through the pair table, the last one or two bytes through the alphabet.
std::string Base64Encode(const unsigned char *data, std::size_t length) {
    std::string text((length + 2) / 3 * 4, '=');
    char *out = &text[0];
    const PairTable &table = Pairs();
    std::size_t i = 0;
    // Six bytes at a time from one 8-byte load: four 12-bit values, eight characters.
    for (; i + 8 <= length; i += 6, out += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
#if !(defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
        word = __builtin_bswap64(word);
#endif
        std::memcpy(out, table.pairs[(word >> 52) & 0xFFF], 2);
        std::memcpy(out + 2, table.pairs[(word >> 40) & 0xFFF], 2);
        std::memcpy(out + 4, table.pairs[(word >> 28) & 0xFFF], 2);
        std::memcpy(out + 6, table.pairs[(word >> 16) & 0xFFF], 2);
    }
    for (; i + 3 <= length; i += 3, out += 4) {
        EncodeGroup(
            table, (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) | data[i + 2],
            out);
    }
    const std::size_t leftover = length - i;
    if (leftover > 0) {
        const unsigned b0 = data[i];
        const unsigned b1 = leftover == 2 ? data[i + 1] : 0;
        out[0] = Base64Alphabet[b0 >> 2];
        out[1] = Base64Alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        if (leftover == 2) {
            out[2] = Base64Alphabet[(b1 & 15) << 2];
        }
    }
    return text;
}

}  // namespace vizizovive

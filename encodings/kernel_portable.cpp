// The plain form of the block loops: two symbols or 12 bits per table look-up, 8-byte words.
#include "encodings/block_kernel.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "encodings/ascii_words.h"
#include "encodings/base64_alphabet.h"

namespace vizizovive {

namespace {

// Two symbols at once: their 12 bits, or BASE64_NOT_A_PAIR when either byte is not a plain symbol.
constexpr std::uint16_t BASE64_NOT_A_PAIR = 0x8000;

struct SymbolPairTable {
    std::array<std::uint16_t, 65536> value{};
    SymbolPairTable() {
        for (int first = 0; first < 256; ++first) {
            for (int second = 0; second < 256; ++second) {
                const std::uint8_t a = Base64SymbolValue(static_cast<unsigned char>(first));
                const std::uint8_t b = Base64SymbolValue(static_cast<unsigned char>(second));
                value[(first << 8) | second] =
                    a < 64 && b < 64 ? static_cast<std::uint16_t>((a << 6) | b) : BASE64_NOT_A_PAIR;
            }
        }
    }
};

const SymbolPairTable &SymbolPairs() {
    static const SymbolPairTable table;
    return table;
}

inline std::uint32_t PairAt(const SymbolPairTable &pairs, const unsigned char *text) {
    return pairs.value[(static_cast<unsigned>(text[0]) << 8) | text[1]];
}

// The two characters of every 12-bit value, so that three bytes take two look-ups.
struct CharacterPairTable {
    char pairs[4096][2];
    CharacterPairTable() {
        for (int value = 0; value < 4096; ++value) {
            pairs[value][0] = Base64Alphabet[value >> 6];
            pairs[value][1] = Base64Alphabet[value & 63];
        }
    }
};

const CharacterPairTable &CharacterPairs() {
    static const CharacterPairTable table;
    return table;
}

// Sixteen symbols make twelve bytes, stored as two overlapping 8-byte writes (14 bytes of room).
std::size_t PortableDecodeBlocks(const unsigned char *in, std::size_t length, unsigned char *out,
                                 std::size_t room) {
    const SymbolPairTable &pairs = SymbolPairs();
    std::size_t done = 0;
    for (; length - done >= 16 && room >= 14; done += 16, in += 16, out += 12, room -= 12) {
        const std::uint32_t p0 = PairAt(pairs, in), p1 = PairAt(pairs, in + 2);
        const std::uint32_t p2 = PairAt(pairs, in + 4), p3 = PairAt(pairs, in + 6);
        const std::uint32_t p4 = PairAt(pairs, in + 8), p5 = PairAt(pairs, in + 10);
        const std::uint32_t p6 = PairAt(pairs, in + 12), p7 = PairAt(pairs, in + 14);
        if ((p0 | p1 | p2 | p3 | p4 | p5 | p6 | p7) & BASE64_NOT_A_PAIR) {
            break;
        }
        const std::uint64_t low =
            BigEndianWord((std::uint64_t{p0} << 52) | (std::uint64_t{p1} << 40) |
                          (std::uint64_t{p2} << 28) | (std::uint64_t{p3} << 16));
        const std::uint64_t high =
            BigEndianWord((std::uint64_t{p4} << 52) | (std::uint64_t{p5} << 40) |
                          (std::uint64_t{p6} << 28) | (std::uint64_t{p7} << 16));
        std::memcpy(out, &low, sizeof low);
        std::memcpy(out + 6, &high, sizeof high);
    }
    return done;
}

// Six bytes from one 8-byte load: four 12-bit values, eight characters.
std::size_t PortableEncodeBlocks(const unsigned char *in, std::size_t length, char *out) {
    const CharacterPairTable &table = CharacterPairs();
    std::size_t done = 0;
    for (; done + 8 <= length; done += 6, out += 8) {
        std::uint64_t word;
        std::memcpy(&word, in + done, sizeof word);
        word = BigEndianWord(word);
        std::memcpy(out, table.pairs[(word >> 52) & 0xFFF], 2);
        std::memcpy(out + 2, table.pairs[(word >> 40) & 0xFFF], 2);
        std::memcpy(out + 4, table.pairs[(word >> 28) & 0xFFF], 2);
        std::memcpy(out + 6, table.pairs[(word >> 16) & 0xFFF], 2);
    }
    return done;
}

void PortableXorBytes(unsigned char *data, const unsigned char *stream, std::size_t length) {
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t word, key;
        std::memcpy(&word, data + i, sizeof word);
        std::memcpy(&key, stream + i, sizeof key);
        word ^= key;
        std::memcpy(data + i, &word, sizeof word);
    }
    for (; i < length; ++i) {
        data[i] ^= stream[i];
    }
}

constexpr BlockKernel PORTABLE_KERNEL = {"portable", PortableDecodeBlocks, PortableEncodeBlocks,
                                         PortableXorBytes};

}  // namespace

const BlockKernel &PortableKernel() {
    return PORTABLE_KERNEL;
}

namespace {

// Made while the library loads, never at first use on a converting thread: see "Process-wide
// objects" in CONTRIBUTING.md.
const bool kernelsMadeAtLoad = (SymbolPairs(), CharacterPairs(), true);

}  // namespace

}  // namespace vizizovive

#include "codecs/base64_decode.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "codecs/ascii_words.h"
#include "codecs/base64_symbols.h"
#include "codecs/simd_kernels.h"

namespace vizizovive {

namespace {

// Each table places a symbol's 6 bits where its position in a group of four puts them; any other
// byte sets bit 24, so one OR tells whether four bytes are four plain symbols.
constexpr std::uint32_t BASE64_NOT_A_SYMBOL = 1u << 24;

struct GroupTables {
    std::array<std::array<std::uint32_t, 256>, 4> place{};
    GroupTables() {
        for (int byte = 0; byte < 256; ++byte) {
            const std::uint8_t value = Base64SymbolValue(static_cast<unsigned char>(byte));
            for (int position = 0; position < 4; ++position) {
                place[position][byte] =
                    value < 64 ? std::uint32_t{value} << (6 * (3 - position)) : BASE64_NOT_A_SYMBOL;
            }
        }
    }
};

const GroupTables &Tables() {
    static const GroupTables tables;
    return tables;
}

inline std::uint32_t Four(const GroupTables &tables, const unsigned char *text) {
    return tables.place[0][text[0]] | tables.place[1][text[1]] | tables.place[2][text[2]] |
           tables.place[3][text[3]];
}

// Three bytes of a 24-bit group at out + written (when decoding, not counting), and the count.
inline void StoreGroup(unsigned char *out, std::uint32_t &written, std::uint32_t group) {
    if (out != nullptr) {
        out[written] = static_cast<unsigned char>(group >> 16);
        out[written + 1] = static_cast<unsigned char>(group >> 8);
        out[written + 2] = static_cast<unsigned char>(group);
    }
    written += 3;
}

// The strict reading itself, in one pass that decodes and holds the text to it at once: four
// plain symbols at a group boundary go through the tables, everything else one byte at a time.
// Returns the bytes written, or 0 for text that is not strict base64 or does not fit in room.
// With out null it only counts: the same walk gives the decoded size. When it returns 0,
// *stop is the byte at which the text left the reading, or length when it ended early.
std::uint32_t DecodeStrict(const unsigned char *text, std::uint32_t length, unsigned char *out,
                           std::uint32_t room, std::uint32_t *stop, const SimdKernel &kernel) {
    const GroupTables &tables = Tables();
    std::uint32_t written = 0;
    std::uint64_t symbols = 0;
    std::uint32_t group = 0;
    int filled = 0;
    int padding = 0;
    std::uint32_t i = 0;
    while (i < length) {
        if (filled == 0 && padding == 0) {
            // Whole blocks of plain symbols go through the kernel; counting (out null)
            // takes the narrower loop below, which needs no room.
            if (out != nullptr) {
                const std::size_t done =
                    kernel.decodeBlocks(text + i, length - i, out + written, room - written);
                i += static_cast<std::uint32_t>(done);
                written += static_cast<std::uint32_t>(done / 4 * 3);
                symbols += done;
            }
            // Eight plain symbols at a time make six bytes, stored in one 8-byte write while
            // the room allows it; the two bytes past them are overwritten next.
            while (length - i >= 8 && room - written >= 8) {
                const std::uint32_t first = Four(tables, text + i);
                const std::uint32_t second = Four(tables, text + i + 4);
                if ((first | second) >= BASE64_NOT_A_SYMBOL) {
                    break;
                }
                const std::uint64_t bytes =
                    BigEndianWord((std::uint64_t{first} << 40) | (std::uint64_t{second} << 16));
                if (out != nullptr) {
                    std::memcpy(out + written, &bytes, sizeof bytes);
                }
                written += 6;
                symbols += 8;
                i += 8;
            }
            if (length - i >= 4) {
                const std::uint32_t four = Four(tables, text + i);
                if (four < BASE64_NOT_A_SYMBOL) {
                    if (room - written < 3) {
                        *stop = i;
                        return 0;
                    }
                    StoreGroup(out, written, four);
                    symbols += 4;
                    i += 4;
                    continue;
                }
            }
            // The fast paths may have taken the text to its end.
            if (i == length) {
                break;
            }
        }
        const std::uint8_t value = Base64SymbolValue(text[i++]);
        if (value == BASE64_SKIPPED) {
            continue;
        }
        if (value == BASE64_INVALID) {
            *stop = i - 1;
            return 0;
        }
        if (value == BASE64_PADDING) {
            if (symbols % 4 < 2) {
                *stop = i - 1;
                return 0;
            }
            ++padding;
            ++symbols;
            continue;
        }
        if (padding > 0) {
            *stop = i - 1;
            return 0;
        }
        group = (group << 6) | value;
        ++symbols;
        if (++filled == 4) {
            if (room - written < 3) {
                *stop = i;
                return 0;
            }
            StoreGroup(out, written, group);
            group = 0;
            filled = 0;
        }
    }
    if (symbols == 0 || symbols % 4 != 0 || padding > 2) {
        *stop = length;
        return 0;
    }
    // A padded last group left two or three symbols: one or two more bytes.
    if (filled >= 2) {
        const std::uint32_t tail = static_cast<std::uint32_t>(filled - 1);
        if (room - written < tail) {
            *stop = length;
            return 0;
        }
        group <<= 6 * (4 - filled);
        if (out != nullptr) {
            out[written] = static_cast<unsigned char>(group >> 16);
            if (filled == 3) {
                out[written + 1] = static_cast<unsigned char>(group >> 8);
            }
        }
        written += tail;
    }
    return written;
}

}  // namespace

std::uint32_t StrictBase64DecodedSize(const unsigned char *text, std::uint32_t length) {
    std::uint32_t stop = 0;
    return DecodeStrict(text, length, nullptr, UINT32_MAX, &stop, PortableKernel());
}

std::uint32_t StrictBase64Stop(const unsigned char *text, std::uint32_t length) {
    std::uint32_t stop = 0;
    return DecodeStrict(text, length, nullptr, UINT32_MAX, &stop, PortableKernel()) == 0 ? stop
                                                                                         : length;
}

std::uint32_t DecodeStrictBase64(const unsigned char *text, std::uint32_t length,
                                 unsigned char *out, std::uint32_t room, const SimdKernel &kernel) {
    std::uint32_t stop = 0;
    return DecodeStrict(text, length, out, room, &stop, kernel);
}

bool DecodeBase64(const char *text, std::uint32_t textLength, unsigned char *out,
                  std::uint32_t *outLength) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    if (text == nullptr) {
        *outLength = 0;
    } else if (out == nullptr) {
        *outLength = StrictBase64DecodedSize(bytes, textLength);
    } else {
        *outLength = DecodeStrictBase64(bytes, textLength, out, *outLength, ActiveKernel());
    }
    return *outLength != 0;
}

}  // namespace vizizovive

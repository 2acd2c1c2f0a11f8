#include "platform/base64_decode.h"

#include <array>

namespace vizizovive::platform {

namespace {

constexpr std::uint8_t kInvalid = 0xFF;
constexpr std::uint8_t kSkipped = 0xFE;
constexpr std::uint8_t kPadding = 0xFD;

constexpr std::array<std::uint8_t, 256> MakeSymbolTable() {
    std::array<std::uint8_t, 256> table{};
    for (auto &entry : table) {
        entry = kInvalid;
    }
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int value = 0; value < 64; ++value) {
        table[static_cast<unsigned char>(alphabet[value])] = static_cast<std::uint8_t>(value);
    }
    table['\r'] = table['\n'] = table[' '] = table['\t'] = kSkipped;
    table['='] = kPadding;
    return table;
}

constexpr std::array<std::uint8_t, 256> kSymbols = MakeSymbolTable();

// Walks the text once and returns the decoded size, or 0 when the text is not strict base64.
std::uint32_t StrictDecodedSize(const unsigned char *text, std::uint32_t length) {
    std::uint64_t symbols = 0;
    int padding = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        std::uint8_t kind = kSymbols[text[i]];
        if (kind == kSkipped) {
            continue;
        }
        if (kind == kInvalid) {
            return 0;
        }
        if (kind == kPadding) {
            // Padding may only fill the third and fourth place of a group.
            if (symbols % 4 < 2) {
                return 0;
            }
            ++padding;
        } else if (padding > 0) {
            return 0;
        }
        ++symbols;
    }
    if (symbols == 0 || symbols % 4 != 0 || padding > 2) {
        return 0;
    }
    std::uint64_t size = symbols / 4 * 3 - static_cast<std::uint64_t>(padding);
    return size > UINT32_MAX ? 0 : static_cast<std::uint32_t>(size);
}

std::uint32_t DecodeValidated(const unsigned char *text, std::uint32_t length, unsigned char *out,
                              std::uint32_t room) {
    std::uint32_t written = 0;
    std::uint32_t group = 0;
    int filled = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        std::uint8_t value = kSymbols[text[i]];
        if (value == kSkipped || value == kPadding) {
            continue;
        }
        group = (group << 6) | value;
        if (++filled < 4) {
            continue;
        }
        unsigned char bytes[3] = {static_cast<unsigned char>(group >> 16),
                                  static_cast<unsigned char>(group >> 8),
                                  static_cast<unsigned char>(group)};
        for (unsigned char byte : bytes) {
            if (written < room) {
                out[written++] = byte;
            }
        }
        group = 0;
        filled = 0;
    }
    // A padded last group leaves two or three symbols: one or two more bytes.
    if (filled >= 2) {
        group <<= 6 * (4 - filled);
        if (written < room) {
            out[written++] = static_cast<unsigned char>(group >> 16);
        }
        if (filled == 3 && written < room) {
            out[written++] = static_cast<unsigned char>(group >> 8);
        }
    }
    return written;
}

}  // namespace

bool DecodeBase64(const char *text, std::uint32_t textLength, unsigned char *out,
                  std::uint32_t *outLength) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    std::uint32_t size = text == nullptr ? 0 : StrictDecodedSize(bytes, textLength);
    if (out == nullptr || size == 0) {
        *outLength = size;
        return size != 0;
    }
    *outLength = DecodeValidated(bytes, textLength, out, *outLength);
    return *outLength != 0;
}

}  // namespace vizizovive::platform

/*
 * Checks base64 text and works out its decoded size without decoding it. A table made at compile
 * time turns each byte into its 6-bit value or a marker for skipped, padding or invalid bytes. The
 * size function walks the text through that table, and refused text gives 0, as does empty or
 * all-blank text.
 */
#include "platform/base64_strict.h"

#include <array>

namespace vizizovive::platform {

namespace {

constexpr std::array<std::uint8_t, 256> MakeSymbolTable() {
    std::array<std::uint8_t, 256> table{};
    for (auto &entry : table) {
        entry = BASE64_INVALID;
    }
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int value = 0; value < 64; ++value) {
        table[static_cast<unsigned char>(alphabet[value])] = static_cast<std::uint8_t>(value);
    }
    table['\r'] = table['\n'] = table[' '] = table['\t'] = BASE64_SKIPPED;
    table['='] = BASE64_PADDING;
    return table;
}

constexpr std::array<std::uint8_t, 256> kSymbols = MakeSymbolTable();

}  // namespace

std::uint8_t Base64SymbolValue(unsigned char byte) {
    return kSymbols[byte];
}

// One walk over the text: symbols are counted, and padding may only fill the third and fourth
// place of the last group.
std::uint32_t StrictBase64DecodedSize(const unsigned char *text, std::uint32_t length) {
    std::uint64_t symbols = 0;
    int padding = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        // Eight plain symbols before any padding need no look at their places.
        while (padding == 0 && length - i >= 8 &&
               (kSymbols[text[i]] | kSymbols[text[i + 1]] | kSymbols[text[i + 2]] |
                kSymbols[text[i + 3]] | kSymbols[text[i + 4]] | kSymbols[text[i + 5]] |
                kSymbols[text[i + 6]] | kSymbols[text[i + 7]]) < 64) {
            // The markers have high bits set, so the OR of eight entries stays below 64 only when
            // all eight are values.
            symbols += 8;
            i += 8;
        }
        // The fast loop may have used up the text, and text[i] would then lie past its end.
        if (i >= length) {
            break;
        }
        const std::uint8_t kind = kSymbols[text[i]];
        if (kind == BASE64_SKIPPED) {
            continue;
        }
        if (kind == BASE64_INVALID) {
            return 0;
        }
        if (kind == BASE64_PADDING) {
            // "QQ==" passes with 2 and then 3 symbols counted; "Q===" fails at its first "=", with
            // 1.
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
    // Padding was counted among the symbols, so it is taken off here: "QQ==" gives 4 / 4 * 3 - 2 =
    // 1 byte.
    const std::uint64_t size = symbols / 4 * 3 - static_cast<std::uint64_t>(padding);
    return size > UINT32_MAX ? 0 : static_cast<std::uint32_t>(size);
}

}  // namespace vizizovive::platform

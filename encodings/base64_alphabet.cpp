/*
 * Classifies a byte by one look-up in a table computed at compile time, so other files' tables can
 * be filled from it while the library loads, in whatever order.
 */
#include "encodings/base64_alphabet.h"

#include <array>

namespace vizizovive {

namespace {

constexpr std::array<std::uint8_t, 256> MakeSymbolTable() {
    std::array<std::uint8_t, 256> table{};
    for (auto &entry : table) {
        // Zero would not do as the default: it is the value of "A".
        entry = BASE64_INVALID;
    }
    for (int value = 0; value < 64; ++value) {
        table[static_cast<unsigned char>(Base64Alphabet[value])] = static_cast<std::uint8_t>(value);
    }
    table['\r'] = table['\n'] = table[' '] = table['\t'] = BASE64_SKIPPED;
    table['='] = BASE64_PADDING;
    return table;
}

constexpr std::array<std::uint8_t, 256> BASE64_SYMBOLS = MakeSymbolTable();

}  // namespace

std::uint8_t Base64SymbolValue(unsigned char byte) {
    return BASE64_SYMBOLS[byte];
}

}  // namespace vizizovive

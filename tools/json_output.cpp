/*
 * Turns JSON documents and raw bytes into text; PrintJson writes what JsonText returns, with a
 * newline.
 */
#include "tools/json_output.h"

#include <iostream>

namespace vizizovive::tools {

std::string JsonText(const nlohmann::ordered_json &document) {
    return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void PrintJson(const nlohmann::ordered_json &document) {
    std::cout << JsonText(document) << "\n";
}

std::string HexText(const std::string &bytes) {
    static const char HEX_LOWER_DIGITS[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    // Byte 0xAF becomes "af"; the cast to unsigned keeps a byte from 0x80 up from giving a
    // negative index.
    for (const char c : bytes) {
        hex += HEX_LOWER_DIGITS[static_cast<unsigned char>(c) >> 4];
        hex += HEX_LOWER_DIGITS[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

}  // namespace vizizovive::tools

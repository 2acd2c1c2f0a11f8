#include "encodings/hex_digits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vizizovive {
namespace {

std::string PrintedDigits(const std::vector<unsigned char> &bytes) {
    std::string digits;
    for (unsigned char byte : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", byte);
        digits += pair;
    }
    return digits;
}

// Every byte value in every position of a block, and every length around the block size, as
// printf writes them; nothing is written past the digits.
TEST(UpperHexDigits, AreWhatPrintfWrites) {
    std::vector<unsigned char> every(256 + 17);
    for (std::size_t i = 0; i < every.size(); ++i) {
        every[i] = static_cast<unsigned char>(i * 7 + 3);
    }
    for (std::size_t length : {0, 1, 15, 16, 17, 31, 32, 33, 100, 256, 256 + 17}) {
        const std::vector<unsigned char> bytes(every.begin(), every.begin() + length);
        std::string out(2 * length + 4, '#');
        char *end = WriteUpperHexDigits(bytes.data(), length, &out[0]);
        EXPECT_EQ(end - out.data(), static_cast<std::ptrdiff_t>(2 * length));
        EXPECT_EQ(out.substr(0, 2 * length), PrintedDigits(bytes)) << length << " bytes";
        EXPECT_EQ(out.substr(2 * length), "####");
    }
}

}  // namespace
}  // namespace vizizovive

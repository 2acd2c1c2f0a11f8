/*
 * Holds the encoder to fixed pairs of bytes and text, to the standard alphabet and to two
 * independent decoders. The table pins the padding for each remainder of three bytes, and the
 * round trip repeats the check on pseudo-random bytes of growing length. The strict decoder
 * differs from the encoder at length 0, where the encoder gives an empty text and the decoder
 * refuses it.
 */
#include "encodings/base64_encode.h"

#include <gtest/gtest.h>

#include <random>

#include "encodings/base64_alphabet.h"
#include "encodings/base64_decode.h"
#include "tests/support/test_support.h"

namespace vizizovive {
namespace {

struct EncodeCase {
    std::string input;
    std::string expected;
};

class Base64EncodeCases : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(Base64EncodeCases, EncodesAsRfc4648) {
    EXPECT_EQ(Base64Encode(GetParam().input), GetParam().expected);
}

// Worked case: FB EF is 111110 111110 1111, filled with two zero bits to 111100. That gives the
// values 62, 62 and 60, so "++8" and one "=".
INSTANTIATE_TEST_SUITE_P(
    Table, Base64EncodeCases,
    ::testing::Values(EncodeCase{"", ""}, EncodeCase{"abc", "YWJj"},
                      EncodeCase{std::string(1, '\0'), "AA=="},
                      EncodeCase{std::string(2, '\0'), "AAA="}, EncodeCase{"\xFF\xFF\xFF", "////"},
                      EncodeCase{"\xFB\xEF", "++8="}, EncodeCase{"foobar", "Zm9vYmFy"},
                      EncodeCase{"fooba", "Zm9vYmE="}, EncodeCase{"foob", "Zm9vYg=="}));

TEST(Base64Encode, PointerFormEncodesTheGivenBytesOnly) {
    // The fourth byte lies past the count of 3; reading it would turn "YWJj" into a longer text.
    const unsigned char bytes[] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(Base64Encode(bytes, 3), "YWJj");
    EXPECT_EQ(Base64Encode(bytes, 0), "");
}

TEST(Base64Encode, LongInputStaysOneLine) {
    std::string text = Base64Encode(std::string(6000, '\x80'));
    // 6000 bytes are 2000 groups of three, so 8000 symbols with no room for line breaks.
    EXPECT_EQ(text.size(), 8000u);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
}

TEST(Base64Encode, AlphabetIsTheStandardOne) {
    EXPECT_STREQ(Base64Alphabet,
                 "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
}

// OpenSSL decodes what we encode, and so does the platform decoder, at every length.
TEST(Base64Encode, RoundTripsThroughOpenSslAndThePlatformDecoder) {
    std::mt19937 random(20261222);
    // The step is 1 below length 16, 2 from there to 31, and so on, which covers all three
    // remainders early and keeps the long lengths few.
    for (std::size_t length = 0; length < 600; length += 1 + length / 16) {
        std::string bytes(length, '\0');
        for (char &byte : bytes) {
            byte = static_cast<char>(random());
        }
        const std::string text = Base64Encode(bytes);
        ASSERT_EQ(text.size(), (length + 2) / 3 * 4);
        EXPECT_EQ(testing::DecodeBase64Outside(text), bytes) << "length " << length;

        std::string decoded;
        // An empty text is refused (it holds no payload); every other one decodes back.
        EXPECT_EQ(DecodeStrictBase64Into(text, decoded).Ok(), length > 0) << "length " << length;
        EXPECT_EQ(decoded, bytes) << "length " << length;
    }
}

}  // namespace
}  // namespace vizizovive

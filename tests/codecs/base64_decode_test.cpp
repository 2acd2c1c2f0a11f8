#include "codecs/base64_decode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "codecs/base64_encode.h"
#include "tests/support/test_support.h"

namespace vizizovive {
namespace {

struct DecodeCase {
    const char *text;
    bool accepted;
    std::string expected;  // the decoded bytes when accepted
};

std::uint32_t QuerySize(const std::string &text) {
    std::uint32_t size = 12345;
    DecodeBase64(text.c_str(), static_cast<std::uint32_t>(text.size()), nullptr, &size);
    return size;
}

class DecodeCases : public ::testing::TestWithParam<DecodeCase> {};

// The decoder either decodes the whole text exactly or reports 0 bytes; it never decodes a part.
TEST_P(DecodeCases, AcceptsOnlyStrictBase64) {
    const DecodeCase &c = GetParam();
    const std::string text = c.text;
    std::uint32_t size = QuerySize(text);
    if (!c.accepted) {
        EXPECT_EQ(size, 0u) << "text \"" << text << "\"";
        return;
    }
    ASSERT_EQ(size, c.expected.size()) << "text \"" << text << "\"";
    std::string decoded(size, '\0');
    EXPECT_TRUE(DecodeBase64(text.c_str(), static_cast<std::uint32_t>(text.size()),
                             reinterpret_cast<unsigned char *>(&decoded[0]), &size));
    EXPECT_EQ(size, c.expected.size());
    EXPECT_EQ(decoded, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecodeCases,
    ::testing::Values(
        DecodeCase{"YWJj", true, "abc"}, DecodeCase{"YQ==", true, "a"},
        DecodeCase{"YWI=", true, "ab"}, DecodeCase{"AA==", true, std::string(1, '\0')},
        DecodeCase{"Zm9v\r\nYmFy", true, "foobar"}, DecodeCase{" Zm9v\tYmFy \n", true, "foobar"},
        DecodeCase{"Zm\r9v\nYm E=", true, "fooba"}, DecodeCase{"////", true, "\xFF\xFF\xFF"},
        DecodeCase{"", false, ""}, DecodeCase{"\r\n \t", false, ""},
        DecodeCase{"YWJ", false, ""},       // not a whole group
        DecodeCase{"YWJjY", false, ""},     // a lone symbol after a group
        DecodeCase{"YW=j", false, ""},      // padding inside a group
        DecodeCase{"YQ==YWJj", false, ""},  // padding before the last group
        DecodeCase{"Y===", false, ""},      // padding in the second place
        DecodeCase{"====", false, ""},      // padding only
        DecodeCase{"YWJj=", false, ""},     // padding after a whole group
        DecodeCase{"YW-j", false, ""},      // URL-safe alphabet is not standard
        DecodeCase{"YW_j", false, ""},
        DecodeCase{"YWJj\v", false, ""},   // vertical tab is not skipped
        DecodeCase{"YW\x80j", false, ""},  // a byte above 0x7F
        DecodeCase{"-----BEGIN-----", false, ""}));

TEST(DecodeBase64, ZeroBytesInsideTheTextAreRejectedNotTruncated) {
    const char text[] = {'Y', 'W', '\0', 'j'};
    std::uint32_t size = 7;
    EXPECT_FALSE(DecodeBase64(text, 4, nullptr, &size));
    EXPECT_EQ(size, 0u);
}

// Where a text leaves the strict reading, as operators are told: the byte that stops it, or the
// length when it ends early.
TEST(StrictBase64Stop, NamesTheByteThatStopsTheReading) {
    const struct {
        const char *text;
        std::uint32_t stop;
    } cases[] = {
        {"QUJD", 4},                        // strict: the length
        {"QUJDRA==", 8},                    // strict with padding
        {"QUJ", 3},                         // ends inside a group
        {"", 0},                            // no symbol at all
        {"QU-D", 2},                        // outside the alphabet
        {"Q===", 1},                        // "=" in the second place
        {"QUI=QUJD", 4},                    // a symbol after "="
        {"QUJD\fQUJD", 4},                  // form feed is not skipped
        {"QUJD\r\n QUJD", 11},              // blanks are skipped: strict
        {"QUJDQUJDQUJDQUJDQUJDQUJD!", 24},  // past the fast paths
    };
    for (const auto &c : cases) {
        const std::string text = c.text;
        EXPECT_EQ(StrictBase64Stop(reinterpret_cast<const unsigned char *>(text.data()),
                                   static_cast<std::uint32_t>(text.size())),
                  c.stop)
            << "\"" << text << "\"";
    }
}

// The text is read to its end and no further, whatever room the buffer leaves: a buffer larger
// than the decoded size gets the bytes and their count.
TEST(DecodeBase64, ALargerBufferGetsTheWholeText) {
    for (std::size_t length : {6u, 12u, 18u, 24u, 100u}) {
        const std::string plain(length, 'x');
        const std::string text = Base64Encode(plain);
        std::string buffer(length + 64, '\0');
        std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
        EXPECT_TRUE(DecodeBase64(text.data(), static_cast<std::uint32_t>(text.size()),
                                 reinterpret_cast<unsigned char *>(&buffer[0]), &size))
            << length;
        EXPECT_EQ(buffer.substr(0, size), plain);
    }
}

TEST(DecodeBase64, ASmallerBufferIsAnError) {
    std::string out(2, 'x');
    std::uint32_t size = 2;
    EXPECT_FALSE(DecodeBase64("YWJj", 4, reinterpret_cast<unsigned char *>(&out[0]), &size));
    EXPECT_EQ(size, 0u);
    std::string padded(1, 'x');
    size = 1;
    EXPECT_FALSE(DecodeBase64("YWI=", 4, reinterpret_cast<unsigned char *>(&padded[0]), &size));
    EXPECT_EQ(size, 0u);
}

}  // namespace
}  // namespace vizizovive

namespace vizizovive {
namespace {

// The decoding pass and the size query hold texts to the same reading, and what is decoded is
// what an outside decoder makes of the same symbols. Texts are drawn from valid base64 with
// blanks, padding and stray bytes mixed in at random places.
TEST(DecodeBase64, DecodingAgreesWithTheSizeQueryAndAnOutsideDecoder) {
    std::mt19937 random(4648);
    const std::string symbols = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes(random() % 200, '\0');
        for (char &byte : bytes)
            byte = static_cast<char>(random());
        std::string text = Base64Encode(bytes);
        const int changes = static_cast<int>(random() % 4);
        for (int c = 0; c < changes && !text.empty(); ++c) {
            const std::size_t at = random() % (text.size() + 1);
            static const char *const MODEL_INSERTS[] = {"\r\n", " ", "\t", "=", "-", "A", "\x80"};
            text.insert(at, MODEL_INSERTS[random() % 7]);
        }
        const auto length = static_cast<std::uint32_t>(text.size());
        std::uint32_t size = 0;
        DecodeBase64(text.c_str(), length, nullptr, &size);
        std::string decoded(size + 16, '\0');
        std::uint32_t written = size;
        DecodeBase64(text.c_str(), length, reinterpret_cast<unsigned char *>(&decoded[0]),
                     &written);
        ASSERT_EQ(written, size) << "text \"" << text << "\"";
        if (size == 0) {
            continue;
        }
        ++accepted;
        std::string compact;
        for (char c : text) {
            if (symbols.find(c) != std::string::npos || c == '=')
                compact += c;
        }
        decoded.resize(written);
        EXPECT_EQ(decoded, vizizovive::testing::DecodeBase64Outside(compact)) << text;
    }
    EXPECT_GT(accepted, 500);
}

}  // namespace
}  // namespace vizizovive

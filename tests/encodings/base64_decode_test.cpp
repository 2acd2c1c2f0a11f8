#include "encodings/base64_decode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "encodings/base64_encode.h"
#include "tests/support/test_support.h"

namespace vizizovive {
namespace {

struct DecodeCase {
    const char *text;
    bool accepted;
    std::string expected;  // the decoded bytes when accepted
};

const unsigned char *Symbols(const std::string &text) {
    return reinterpret_cast<const unsigned char *>(text.data());
}

std::uint32_t Length(const std::string &text) {
    return static_cast<std::uint32_t>(text.size());
}

class DecodeCases : public ::testing::TestWithParam<DecodeCase> {};

// The decoder either decodes the whole text exactly or refuses it; it never decodes a part.
TEST_P(DecodeCases, AcceptsOnlyStrictBase64) {
    const DecodeCase &c = GetParam();
    const std::string text = c.text;
    std::uint32_t size = 12345;
    const Status counted = StrictBase64DecodedSize(Symbols(text), Length(text), size);
    std::string decoded = "former bytes";
    const Status status = DecodeStrictBase64Into(text, decoded);
    EXPECT_EQ(counted.Ok(), status.Ok()) << "text \"" << text << "\"";
    if (!c.accepted) {
        EXPECT_EQ(status.code, STATUS_REFUSED) << "text \"" << text << "\"";
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(decoded, "");
        return;
    }
    ASSERT_TRUE(status.Ok()) << "text \"" << text << "\"";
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

TEST(DecodeStrictBase64, ZeroBytesInsideTheTextAreRejectedNotTruncated) {
    const std::string text("YW\0j", 4);
    std::string bytes;
    const Status status = DecodeStrictBase64Into(text, bytes);
    EXPECT_FALSE(status.Ok());
    EXPECT_EQ(status.where, 2u);
    EXPECT_EQ(bytes, "");
}

// Where a text leaves the strict reading, as operators are told: the byte that stops it, or the
// length when it ends early; the same whether it is decoded or only counted.
TEST(StrictBase64Refusal, NamesTheByteThatStopsTheReading) {
    const struct {
        const char *text;
        std::uint32_t stop;
    } cases[] = {
        {"QUJ", 3},                         // ends inside a group
        {"", 0},                            // no symbol at all
        {"QU-D", 2},                        // outside the alphabet
        {"Q===", 1},                        // "=" in the second place
        {"QUI=QUJD", 4},                    // a symbol after "="
        {"QUJD\fQUJD", 4},                  // form feed is not skipped
        {"QUJDQUJDQUJDQUJDQUJDQUJD!", 24},  // past the fast paths
        {"QUJDQUJDQUJDQUJDQUJDQUJDQUJDQUJDQUJDQUJDQUJDQUJDQUJDQUJDQUJDQUJD=QUJD", 64},
    };
    for (const auto &c : cases) {
        const std::string text = c.text;
        std::uint32_t size = 0;
        const Status counted = StrictBase64DecodedSize(Symbols(text), Length(text), size);
        EXPECT_FALSE(counted.Ok()) << "\"" << text << "\"";
        EXPECT_EQ(counted.where, c.stop) << "\"" << text << "\"";
        std::string bytes;
        const Status decoded = DecodeStrictBase64Into(text, bytes);
        EXPECT_EQ(decoded.where, c.stop) << "\"" << text << "\"";
    }
}

// The text is read to its end and no further, whatever room the buffer leaves: a buffer larger
// than the decoded size gets the bytes and their count.
TEST(DecodeStrictBase64, ALargerBufferGetsTheWholeText) {
    for (std::size_t length : {6u, 12u, 18u, 24u, 100u}) {
        const std::string plain(length, 'x');
        const std::string text = Base64Encode(plain);
        std::string buffer(length + 64, '\0');
        std::uint32_t written = 0;
        EXPECT_TRUE(DecodeStrictBase64(Symbols(text), Length(text),
                                       reinterpret_cast<unsigned char *>(&buffer[0]),
                                       static_cast<std::uint32_t>(buffer.size()), written)
                        .Ok())
            << length;
        EXPECT_EQ(buffer.substr(0, written), plain);
    }
}

TEST(DecodeStrictBase64, ASmallerBufferIsRefused) {
    for (const std::string text : {"YWJj", "YWI="}) {
        std::string out(text.size() == 4 && text[3] == '=' ? 1 : 2, 'x');
        std::uint32_t written = 7;
        EXPECT_FALSE(DecodeStrictBase64(Symbols(text), Length(text),
                                        reinterpret_cast<unsigned char *>(&out[0]),
                                        static_cast<std::uint32_t>(out.size()), written)
                         .Ok())
            << text;
        EXPECT_EQ(written, 0u);
    }
}

}  // namespace
}  // namespace vizizovive

namespace vizizovive {
namespace {

// The decoding pass and the size query hold texts to the same reading, and what is decoded is
// what an outside decoder makes of the same symbols. Texts are drawn from valid base64 with
// blanks, padding and stray bytes mixed in at random places.
TEST(DecodeStrictBase64, DecodingAgreesWithTheSizeQueryAndAnOutsideDecoder) {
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
            static const char *const STRAY_INSERTS[] = {"\r\n", " ", "\t", "=", "-", "A", "\x80"};
            text.insert(at, STRAY_INSERTS[random() % 7]);
        }
        const auto length = static_cast<std::uint32_t>(text.size());
        std::uint32_t size = 0;
        const Status counted = StrictBase64DecodedSize(Symbols(text), length, size);
        std::string decoded(Base64DecodedBound(text.size()) + 16, '\0');
        std::uint32_t written = 0;
        const Status status = DecodeStrictBase64(
            Symbols(text), length, reinterpret_cast<unsigned char *>(&decoded[0]),
            static_cast<std::uint32_t>(decoded.size()), written);
        ASSERT_EQ(status.Ok(), counted.Ok()) << "text \"" << text << "\"";
        ASSERT_EQ(written, size) << "text \"" << text << "\"";
        if (!status.Ok()) {
            EXPECT_EQ(status.where, counted.where) << "text \"" << text << "\"";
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

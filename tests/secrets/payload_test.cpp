#include "secrets/payload.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "encodings/base64_encode.h"
#include "secrets/rc4.h"
#include "tests/support/test_support.h"

namespace vizizovive {
namespace {

using testing::Bytes;
using testing::TestKeyBytes;
using testing::WrapPayload;

class UnwrapPayloadTest : public ::testing::Test {
  protected:
    UnwrapPayloadTest() {
        Bytes bytes = TestKeyBytes();
        std::memcpy(key.MutableBytes(), bytes.data(), bytes.size());
    }

    // Unwraps text into plain; whether it unwrapped. A refusal leaves plain empty. The same
    // text unwrapped in its own memory gives the same answer and bytes, and leaves zeros where
    // the rest of the text lay.
    bool Unwrap(const std::string &text, Bytes &plain) {
        plain = "former bytes";
        const Status status = UnwrapPayload(text, key, plain);
        if (!status.Ok()) {
            EXPECT_EQ(plain, "");
            EXPECT_LE(status.where, text.size());
        }
        std::string inPlace = text;
        const Status inPlaceStatus = UnwrapPayloadInPlace(inPlace, key);
        EXPECT_EQ(inPlaceStatus.Ok(), status.Ok()) << text;
        EXPECT_EQ(inPlaceStatus.where, status.where) << text;
        if (status.Ok()) {
            EXPECT_EQ(inPlace, plain);
            EXPECT_EQ(std::string(inPlace.data() + inPlace.size(), text.size() - inPlace.size()),
                      std::string(text.size() - inPlace.size(), '\0'));
        }
        return status.Ok();
    }

    PayloadKey key;
};

TEST_F(UnwrapPayloadTest, RestoresWhatAProducerWrapped) {
    std::mt19937 random(17);
    // In base64, lengths 1, 2 and 3 end in two, one and no padding characters.
    for (std::size_t length : {1u, 2u, 3u, 100u, 4095u, 70000u}) {
        Bytes plain(length, '\0');
        for (char &byte : plain)
            byte = static_cast<char>(random() % 4 == 0 ? 0 : random());
        Bytes unwrapped;
        ASSERT_TRUE(Unwrap(WrapPayload(plain), unwrapped)) << "length " << length;
        EXPECT_EQ(unwrapped, plain) << "length " << length;
    }
}

TEST_F(UnwrapPayloadTest, KeepsZeroBytesAndHasExactLength) {
    // The explicit length keeps the zeros: without it the string would end at the first byte and
    // be empty.
    Bytes plain("\0a\0\0b\0", 6);
    Bytes unwrapped;
    ASSERT_TRUE(Unwrap(WrapPayload(plain), unwrapped));
    EXPECT_EQ(unwrapped.size(), 6u);
    EXPECT_EQ(unwrapped, plain);
}

TEST_F(UnwrapPayloadTest, EveryCallStartsAFreshKeystream) {
    const std::string text = WrapPayload("same bytes");
    Bytes first, second, other;
    ASSERT_TRUE(Unwrap(text, first));
    ASSERT_TRUE(Unwrap(WrapPayload("another payload in between"), other));
    ASSERT_TRUE(Unwrap(text, second));
    EXPECT_EQ(first, "same bytes");
    EXPECT_EQ(second, first);
}

TEST_F(UnwrapPayloadTest, TextThatDecodesToNothingIsRefused) {
    for (const char *text : {"", "\r\n", "not base64!", "YWJ", "YQ==YQ=="}) {
        Bytes unwrapped;
        EXPECT_FALSE(Unwrap(text, unwrapped)) << "text \"" << text << "\"";
    }
}

TEST_F(UnwrapPayloadTest, AnotherKeyGivesOtherBytes) {
    Bytes wrongKey = TestKeyBytes();
    // Byte 0 goes from 3 to 2. RC4 has no integrity check, so unwrapping still succeeds and yields
    // different bytes.
    wrongKey[0] ^= 1;
    Bytes unwrapped;
    ASSERT_TRUE(Unwrap(WrapPayload("secret", wrongKey), unwrapped));
    EXPECT_NE(unwrapped, "secret");
}

}  // namespace
}  // namespace vizizovive

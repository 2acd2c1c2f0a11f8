#include "secrets/rc4.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vizizovive {
namespace {

using Bytes = std::vector<unsigned char>;

// RC4 XORs the data with its keystream, so transforming zeros in place leaves the bare keystream.
Bytes Keystream(const Bytes &key, std::size_t length) {
    Bytes data(length, 0);
    Rc4Transform(data.data(), data.size(), key.data(), key.size());
    return data;
}

Bytes Hex(const std::string &text) {
    Bytes bytes;
    // Each byte takes three characters, two digits and a space: "b2 39 " gives 0xB2 from index 0
    // and 0x39 from index 3. The bound i + 1 < size ensures that both digits are there.
    for (std::size_t i = 0; i + 1 < text.size(); i += 3) {
        bytes.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

Bytes KeyOfOneTo(int last) {
    Bytes key;
    for (int i = 1; i <= last; ++i) {
        key.push_back(static_cast<unsigned char>(i));
    }
    return key;
}

struct VectorCase {
    int keyBytes;
    const char *atOffset0;
    const char *atOffset4096;
};

class Rfc6229Vectors : public ::testing::TestWithParam<VectorCase> {};

// RFC 6229, keys 0x01 0x02 ... of 40, 64, 128 and 256 bits, keystream at offsets 0 and 4096.
TEST_P(Rfc6229Vectors, KeystreamMatches) {
    // 4112 is 4096 + 16, so the second slice, which runs to the end, is also 16 bytes long.
    Bytes stream = Keystream(KeyOfOneTo(GetParam().keyBytes), 4112);
    EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 16), Hex(GetParam().atOffset0));
    EXPECT_EQ(Bytes(stream.begin() + 4096, stream.end()), Hex(GetParam().atOffset4096));
}

INSTANTIATE_TEST_SUITE_P(
    Rfc6229, Rfc6229Vectors,
    ::testing::Values(VectorCase{5, "b2 39 63 05 f0 3d c0 27 cc c3 52 4a 0a 11 18 a8 ",
                                 "ff 25 b5 89 95 99 67 07 e5 1f bd f0 8b 34 d8 75 "},
                      VectorCase{8, "97 ab 8a 1b f0 af b9 61 32 f2 f6 72 58 da 15 a8 ",
                                 "3f b4 6e 2c 8f 0f 06 8e dc e8 cd cd 7d fc 58 62 "},
                      VectorCase{16, "9a c7 cc 9a 60 9d 1e f7 b2 93 28 99 cd e4 1b 97 ",
                                 "a3 6a 4c 30 1a e8 ac 13 61 0c cb c1 22 56 ca cc "},
                      VectorCase{32, "ea a6 bd 25 88 0b f9 3d 3f 5d 1e 4c a2 61 1d 91 ",
                                 "f3 e4 c0 a2 e0 2d 1d 01 f7 f0 a7 46 18 af 2b 48 "}));

TEST(Rc4, TwoApplicationsRestoreTheInput) {
    std::mt19937 random(6229);
    Bytes key(360), data(10000);
    for (auto &byte : key)
        byte = static_cast<unsigned char>(random());
    for (auto &byte : data)
        byte = static_cast<unsigned char>(random());
    // The transform works in place, so the input has to be kept apart for both comparisons.
    Bytes copy = data;
    Rc4Transform(copy.data(), copy.size(), key.data(), key.size());
    EXPECT_NE(copy, data);
    Rc4Transform(copy.data(), copy.size(), key.data(), key.size());
    EXPECT_EQ(copy, data);
}

TEST(Rc4, OnlyTheFirst256KeyBytesCount) {
    // The key is longer than RC4's 256-byte state, so bytes 256 to 359 must have no effect.
    Bytes key(360);
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<unsigned char>(i * 13);
    const Bytes reference = Keystream(key, 512);
    for (std::size_t position : {256u, 300u, 359u}) {
        Bytes changed = key;
        changed[position] ^= 0x5A;
        EXPECT_EQ(Keystream(changed, 512), reference) << "byte " << position;
    }
    // 255 is the last position that counts, next to 256, the first one ignored above.
    for (std::size_t position : {0u, 100u, 255u}) {
        Bytes changed = key;
        changed[position] ^= 0x5A;
        EXPECT_NE(Keystream(changed, 512), reference) << "byte " << position;
    }
}

TEST(Rc4, CryptInPiecesContinuesOneKeystreamAndIgnoresNonPositiveLengths) {
    Bytes key = KeyOfOneTo(16);
    Bytes whole = Keystream(key, 100);
    // One state serves all four calls. The lengths 0 and -5 must not move it on, so the last 70
    // bytes continue at keystream position 30; a new setup there would start again at position 0.
    Rc4State state;
    Rc4Setup(state, key.data(), key.size());
    Bytes pieces(100, 0);
    Rc4Crypt(state, pieces.data(), 30);
    Rc4Crypt(state, pieces.data() + 30, 0);
    Rc4Crypt(state, pieces.data() + 30, -5);
    Rc4Crypt(state, pieces.data() + 30, 70);
    EXPECT_EQ(pieces, whole);
}

// Keeping the keystream while deciphering gives the same data as Rc4Crypt, the standard
// keystream in the kept bytes, and leaves the state where Rc4Crypt would: at lengths around the
// eight-byte steps, in pieces that continue one keystream.
TEST(Rc4, CryptKeepingKeystreamKeepsTheStandardKeystream) {
    const Bytes key = KeyOfOneTo(16);
    const Bytes whole = Keystream(key, 1100);
    std::mt19937 random(7);
    Bytes plain(1100);
    for (unsigned char &byte : plain) {
        byte = static_cast<unsigned char>(random());
    }
    for (const std::size_t first : {0, 1, 7, 8, 9, 1000}) {
        SCOPED_TRACE("first piece of " + std::to_string(first));
        Rc4State state;
        Rc4Setup(state, key.data(), key.size());
        Bytes data = plain;
        Bytes kept(whole.size(), 0);
        Rc4CryptKeepingKeystream(state, data.data(), kept.data(), first);
        Rc4CryptKeepingKeystream(state, data.data() + first, kept.data() + first, 17);
        Rc4Crypt(state, data.data() + first + 17, static_cast<std::int32_t>(83));
        const std::size_t keptLength = first + 17;
        EXPECT_EQ(Bytes(kept.begin(), kept.begin() + keptLength),
                  Bytes(whole.begin(), whole.begin() + keptLength));
        EXPECT_EQ(Bytes(kept.begin() + keptLength, kept.end()), Bytes(kept.size() - keptLength, 0));
        for (std::size_t i = 0; i < keptLength + 83; ++i) {
            ASSERT_EQ(data[i], plain[i] ^ whole[i]) << "byte " << i;
        }
    }
}

}  // namespace
}  // namespace vizizovive

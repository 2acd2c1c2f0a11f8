// Every block-loop form this processor runs is held to the plain one, which stays the
// reference, and to outside decoders and encoders.
#include "encodings/kernel_registry.h"

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <string>

#include "encodings/base64_decode.h"
#include "encodings/base64_encode.h"
#include "tests/support/test_support.h"

namespace vizizovive {
namespace {

const std::string BASE64_SYMBOLS =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string RandomBytes(std::mt19937 &random, std::size_t length) {
    std::string bytes(length, '\0');
    for (char &byte : bytes) {
        byte = static_cast<char>(random());
    }
    return bytes;
}

// The decoded bytes of text through kernel, into room for its longest reading; "" when refused.
std::string DecodeWith(const BlockKernel &kernel, const std::string &text) {
    std::string out(Base64DecodedBound(text.size()), '\0');
    std::uint32_t written = 0;
    // A refusal leaves written at 0, which is what the comparisons look at.
    (void)DecodeStrictBase64(reinterpret_cast<const unsigned char *>(text.data()),
                             static_cast<std::uint32_t>(text.size()),
                             reinterpret_cast<unsigned char *>(&out[0]),
                             static_cast<std::uint32_t>(out.size()), written, kernel);
    out.resize(written);
    return out;
}

std::string EncodeWith(const BlockKernel &kernel, const std::string &bytes) {
    return Base64Encode(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                        kernel);
}

class Kernels : public ::testing::TestWithParam<const BlockKernel *> {
  protected:
    const BlockKernel &kernel = *GetParam();
};

// Every byte value in every place of two blocks' worth of symbols (of the widest kernel's 64
// symbols): the kernel takes the blocks
// before a byte that is not a plain symbol and none from there on, and the whole reading
// decides as the plain form does.
TEST_P(Kernels, EveryByteInEveryPlaceIsReadAsThePlainFormReadsIt) {
    std::mt19937 random(1);
    std::string text(128, 'A');
    for (char &c : text) {
        c = BASE64_SYMBOLS[random() % 64];
    }
    const std::string plain = DecodeWith(PortableKernel(), text);
    for (std::size_t place = 0; place < text.size(); ++place) {
        for (int byte = 0; byte < 256; ++byte) {
            std::string changed = text;
            changed[place] = static_cast<char>(byte);
            const bool symbol = BASE64_SYMBOLS.find(static_cast<char>(byte)) != std::string::npos;
            unsigned char out[128];
            const std::size_t taken =
                kernel.decodeBlocks(reinterpret_cast<const unsigned char *>(changed.data()),
                                    changed.size(), out, sizeof out);
            if (symbol) {
                ASSERT_EQ(taken, changed.size()) << "byte " << byte << " at " << place;
            } else {
                ASSERT_LE(taken, place) << "byte " << byte << " at " << place;
            }
            ASSERT_EQ(taken % 4, 0u);
            ASSERT_EQ(std::string(reinterpret_cast<char *>(out), taken / 4 * 3),
                      DecodeWith(PortableKernel(), changed.substr(0, taken)))
                << "byte " << byte << " at " << place;
            ASSERT_EQ(DecodeWith(kernel, changed), DecodeWith(PortableKernel(), changed))
                << "byte " << byte << " at " << place;
        }
    }
    EXPECT_EQ(plain.size(), 96u);
}

// Texts of every length up to a few blocks, with blanks, padding and stray bytes mixed in at
// random places; the room is the longest reading, so the wide stores meet the end of it.
TEST_P(Kernels, DecodesAsThePlainFormAndAnOutsideDecoder) {
    std::mt19937 random(4648);
    int accepted = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string text = Base64Encode(RandomBytes(random, random() % 300));
        const int changes = static_cast<int>(random() % 3);
        for (int c = 0; c < changes && !text.empty(); ++c) {
            static const char *const STRAY_INSERTS[] = {"\r\n", " ", "\t", "=", "-", "\x80"};
            text.insert(random() % (text.size() + 1), STRAY_INSERTS[random() % 6]);
        }
        const std::string decoded = DecodeWith(kernel, text);
        ASSERT_EQ(decoded, DecodeWith(PortableKernel(), text)) << "text \"" << text << "\"";
        if (!decoded.empty() && changes == 0) {
            ++accepted;
            ASSERT_EQ(decoded, testing::DecodeBase64Outside(text));
        }
    }
    EXPECT_GT(accepted, 1000);
}

TEST_P(Kernels, ATextEndingInTheRoomOfAWideStoreStillDecodesWhole) {
    std::mt19937 random(7);
    for (std::size_t length = 0; length < 200; ++length) {
        const std::string bytes = RandomBytes(random, length);
        const std::string text = Base64Encode(bytes);
        std::string out(length, '\0');
        std::uint32_t written = 0;
        const Status status = DecodeStrictBase64(
            reinterpret_cast<const unsigned char *>(text.data()),
            static_cast<std::uint32_t>(text.size()), reinterpret_cast<unsigned char *>(&out[0]),
            static_cast<std::uint32_t>(out.size()), written, kernel);
        ASSERT_EQ(status.Ok(), length > 0);
        ASSERT_EQ(written, length);
        ASSERT_EQ(out, bytes);
    }
}

TEST_P(Kernels, EncodesAsThePlainFormAndAnOutsideDecoderReadsIt) {
    std::mt19937 random(3);
    for (std::size_t length = 0; length < 400; ++length) {
        const std::string bytes = RandomBytes(random, length);
        const std::string text = EncodeWith(kernel, bytes);
        ASSERT_EQ(text, EncodeWith(PortableKernel(), bytes)) << length;
        ASSERT_EQ(testing::DecodeBase64Outside(text), bytes) << length;
    }
}

// The conversion unwraps its record in the input text's own memory: decoding over the text
// itself gives the bytes decoding into other memory gives, with blanks anywhere (which let the
// reading fall behind the blocks and catch up), for texts long enough for every block loop.
TEST_P(Kernels, DecodesInTheTextsOwnMemoryAsIntoOther) {
    std::mt19937 random(11);
    for (int round = 0; round < 600; ++round) {
        const std::size_t length = round < 300 ? static_cast<std::size_t>(round) : random() % 20000;
        std::string text = Base64Encode(RandomBytes(random, length));
        for (std::size_t blanks = random() % 4; blanks > 0 && !text.empty(); --blanks) {
            text.insert(random() % text.size(), random() % 2 == 0 ? "\r\n" : " ");
        }
        const std::string expected = DecodeWith(kernel, text);
        std::string inPlace = text;
        auto *const memory = reinterpret_cast<unsigned char *>(&inPlace[0]);
        std::uint32_t written = 0;
        ASSERT_TRUE(DecodeStrictBase64(memory, static_cast<std::uint32_t>(inPlace.size()), memory,
                                       static_cast<std::uint32_t>(Base64DecodedBound(text.size())),
                                       written, kernel)
                        .Ok() ||
                    length == 0)
            << text;
        ASSERT_EQ(inPlace.substr(0, written), expected) << "length " << length;
    }
}

TEST_P(Kernels, XorsEveryByteAndNoOther) {
    std::mt19937 random(5);
    for (std::size_t length = 0; length < 100; ++length) {
        const std::string stream = RandomBytes(random, length);
        std::string data = RandomBytes(random, length + 2);
        std::string expected = data;
        for (std::size_t i = 0; i < length; ++i) {
            expected[i + 1] = static_cast<char>(expected[i + 1] ^ stream[i]);
        }
        kernel.xorBytes(reinterpret_cast<unsigned char *>(&data[1]),
                        reinterpret_cast<const unsigned char *>(stream.data()), length);
        ASSERT_EQ(data, expected) << length;
    }
}

INSTANTIATE_TEST_SUITE_P(ThisProcessor, Kernels, ::testing::ValuesIn(AvailableKernels()),
                         [](const ::testing::TestParamInfo<const BlockKernel *> &info) {
                             return std::string(info.param->name);
                         });

// The widest, unless the run forces one through the switch.
TEST(ActiveKernel, IsTheWidestThisProcessorRunsOrTheOneForced) {
    std::string forced;
    if (testing::GetEnvironment(KERNEL_SWITCH_VARIABLE, forced) && !forced.empty()) {
        EXPECT_EQ(ActiveKernel().name, forced);
    } else {
        EXPECT_EQ(&ActiveKernel(), AvailableKernels().back());
    }
    std::cout << "[ kernels  ]";
    for (const BlockKernel *kernel : AvailableKernels()) {
        std::cout << " " << kernel->name;
    }
    std::cout << "\n";
}

}  // namespace
}  // namespace vizizovive

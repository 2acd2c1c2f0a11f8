// The re-saver's own decoder and encoder against the re-save on giflib alone: for every picture,
// well made or damaged, the same result and the same bytes; for the pictures that well-made
// encoders write, the own decoder takes them (giflib is not asked).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "HandWriteDll.h"
#include "handwrite/gif_resave.h"
#include "tests/support/giflib_resave.h"

namespace vizizovive::testing {
namespace {

using handwrite::GifDecoders;

// How a test encoder codes pixels: giflib's encoder clears the table when it is full; others
// clear it every so many codes, or keep coding with the full table (a deferred clear), or take
// a larger code size than the colours need.
struct LzwPolicy {
    unsigned codeSize = 2;
    unsigned clearEvery = 0;  // codes; 0: only when the table is full
    bool deferredClear = false;
};

class CodeWriter {
  public:
    explicit CodeWriter(unsigned codeSize) : codeSize(codeSize) { Reset(); }
    void Reset() {
        width = codeSize + 1;
        next = (1u << codeSize) + 2;
    }
    void Send(unsigned code) {
        pending |= static_cast<std::uint64_t>(code) << pendingBits;
        pendingBits += width;
        while (pendingBits >= 8) {
            bytes.push_back(static_cast<char>(pending & 0xFF));
            pending >>= 8;
            pendingBits -= 8;
        }
        if (next >= (1u << width) && width < 12) {
            ++width;
        }
    }
    std::string Finish() {
        if (pendingBits > 0) {
            bytes.push_back(static_cast<char>(pending & 0xFF));
        }
        return bytes;
    }
    unsigned next = 0;

  private:
    unsigned codeSize;
    unsigned width = 0;
    std::uint64_t pending = 0;
    unsigned pendingBits = 0;
    std::string bytes;
};

// The strings' codes by the code before and the pixel after, in a flat table (pictures of
// millions of pixels are coded under the sanitizers too); a clear empties what was filled.
class StringTable {
  public:
    StringTable() : codes(1u << 20, 0) {}
    unsigned Find(std::uint32_t key) const { return codes[key]; }
    void Put(std::uint32_t key, unsigned code) {
        codes[key] = static_cast<std::uint16_t>(code);
        filled.push_back(key);
    }
    void Clear() {
        for (std::uint32_t key : filled) {
            codes[key] = 0;
        }
        filled.clear();
    }

  private:
    std::vector<std::uint16_t> codes;  // 0: none (no code below 6 is defined)
    std::vector<std::uint32_t> filled;
};

std::string CodeLzw(const std::string &pixels, const LzwPolicy &policy) {
    const unsigned clear = 1u << policy.codeSize;
    CodeWriter writer(policy.codeSize);
    StringTable table;
    writer.Send(clear);
    unsigned current = static_cast<unsigned char>(pixels[0]);
    unsigned sinceClear = 0;
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        const unsigned pixel = static_cast<unsigned char>(pixels[i]);
        const std::uint32_t key = (current << 8) | pixel;
        const unsigned known = table.Find(key);
        if (known != 0) {
            current = known;
            continue;
        }
        writer.Send(current);
        ++sinceClear;
        if (writer.next < 4096) {
            table.Put(key, writer.next++);
        }
        current = pixel;
        const bool full = writer.next == 4096;
        if ((policy.clearEvery != 0 && sinceClear >= policy.clearEvery) ||
            (full && !policy.deferredClear)) {
            writer.Send(clear);
            writer.Reset();
            table.Clear();
            sinceClear = 0;
        }
    }
    writer.Send(current);
    writer.Send(clear + 1);
    return writer.Finish();
}

std::string SubBlocks(const std::string &data) {
    std::string blocks;
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::string piece = data.substr(at, 255);
        blocks += static_cast<char>(piece.size());
        blocks += piece;
    }
    return blocks + '\0';
}

std::string Word(unsigned value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string ColorTable(unsigned bits, unsigned seed) {
    std::string table;
    for (unsigned i = 0; i < (3u << bits); ++i) {
        table += static_cast<char>((i * 37 + seed * 11) & 0xFF);
    }
    return table;
}

std::string Extension(unsigned function, const std::vector<std::string> &blocks) {
    std::string extension = "!";
    extension += static_cast<char>(function);
    for (const std::string &block : blocks) {
        extension += static_cast<char>(block.size());
        extension += block;
    }
    return extension + '\0';
}

struct TestFrame {
    unsigned width = 1, height = 1, left = 0, top = 0;
    unsigned localBits = 0;  // 0: the global table
    bool interlaced = false;
    std::string pixels;  // in coded order
    LzwPolicy policy;
    std::string before;  // extensions before the frame
};

struct TestPicture {
    unsigned width = 1, height = 1;
    unsigned globalBits = 2;  // 0: none
    unsigned flagsExtra = 0;  // resolution and sort bits of the screen
    unsigned background = 0, aspect = 0;
    std::vector<TestFrame> frames;
    std::string after;  // after the trailer
};

std::string Assemble(const TestPicture &picture) {
    std::string gif = "GIF89a" + Word(picture.width) + Word(picture.height);
    gif += static_cast<char>((picture.globalBits ? 0x80 | (picture.globalBits - 1) : 0) |
                             picture.flagsExtra);
    gif += static_cast<char>(picture.background);
    gif += static_cast<char>(picture.aspect);
    if (picture.globalBits != 0) {
        gif += ColorTable(picture.globalBits, 1);
    }
    for (const TestFrame &frame : picture.frames) {
        gif += frame.before;
        gif += ",";
        gif += Word(frame.left) + Word(frame.top) + Word(frame.width) + Word(frame.height);
        gif += static_cast<char>((frame.localBits ? 0x80 | (frame.localBits - 1) : 0) |
                                 (frame.interlaced ? 0x40 : 0));
        if (frame.localBits != 0) {
            gif += ColorTable(frame.localBits, 2);
        }
        gif += static_cast<char>(frame.policy.codeSize);
        gif += SubBlocks(CodeLzw(frame.pixels, frame.policy));
    }
    return gif + ";" + picture.after;
}

enum class Content { Uniform, Stripes, Noise, Seal };

// A seal's look: a ring and a star in the seal's colour on a plain ground, edges blended into
// the colours between, and a scanner's speckle.
std::string Pixels(Content content, unsigned width, unsigned height, unsigned colors,
                   unsigned seed) {
    std::mt19937 random(seed);
    std::string pixels(static_cast<std::size_t>(width) * height, '\0');
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            unsigned value = 0;
            switch (content) {
                case Content::Uniform:
                    value = seed % colors;
                    break;
                case Content::Stripes:
                    value = (x / 3 + y / 5) % colors;
                    break;
                case Content::Noise:
                    value = random() % colors;
                    break;
                case Content::Seal: {
                    const double dx = x - width / 2.0, dy = y - height / 2.0;
                    const double r = std::sqrt(dx * dx + dy * dy) / (width / 2.0);
                    const double ring = std::fabs(r - 0.85);
                    value = ring < 0.05 ? colors - 1
                            : ring < 0.08
                                ? static_cast<unsigned>((0.08 - ring) / 0.03 * (colors - 1))
                                : 0;
                    if (r < 0.4 && std::fabs(std::fmod(std::atan2(dy, dx) * 5 / 6.2832 + 1, 1) -
                                             0.5) < 0.5 - r) {
                        value = colors - 1;
                    }
                    if (random() % 97 == 0) {
                        value = random() % colors;
                    }
                    break;
                }
            }
            pixels[static_cast<std::size_t>(y) * width + x] = static_cast<char>(value);
        }
    }
    return pixels;
}

// The rows of a picture in the interlaced passes' order.
std::string Interlace(const std::string &pixels, unsigned width, unsigned height) {
    std::string coded;
    const unsigned first[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (unsigned row = first[pass]; row < height; row += step[pass]) {
            coded += pixels.substr(static_cast<std::size_t>(row) * width, width);
        }
    }
    return coded;
}

TestPicture Still(Content content, unsigned width, unsigned height, unsigned bits, bool interlaced,
                  LzwPolicy policy) {
    TestPicture picture;
    picture.width = width;
    picture.height = height;
    picture.globalBits = bits;
    TestFrame frame;
    frame.width = width;
    frame.height = height;
    frame.interlaced = interlaced;
    const std::string pixels = Pixels(content, width, height, 1u << bits, width * 7 + bits);
    frame.pixels = interlaced ? Interlace(pixels, width, height) : pixels;
    frame.policy = policy;
    picture.frames.push_back(frame);
    return picture;
}

handwrite::Bytes Own(const std::string &bytes) {
    return handwrite::Bytes(bytes.begin(), bytes.end());
}

std::string Text(const handwrite::Bytes &bytes) {
    return std::string(bytes.begin(), bytes.end());
}

struct Resaved {
    int result;
    std::string bytes;
};

Resaved Resave(const std::string &gif, GifDecoders decoders) {
    handwrite::Bytes encoded;
    const int result = handwrite::ResaveGif(Own(gif), encoded, decoders);
    return {result, Text(encoded)};
}

// The shipped re-save gives what the re-save on giflib alone gives, result and bytes.
void ExpectSameAsGiflibAlone(const std::string &gif, const std::string &what) {
    const GiflibResave expected = ResaveOnGiflibAlone(gif);
    const Resaved shipped = Resave(gif, GifDecoders::OwnThenGiflib);
    ASSERT_EQ(shipped.result, expected.result) << what;
    ASSERT_TRUE(shipped.bytes == expected.encoded) << what;
    const Resaved own = Resave(gif, GifDecoders::OwnOnly);
    if (own.result != HW_ERROR_NOT_GIF) {
        ASSERT_EQ(own.result, expected.result) << what << " (own decoder)";
        ASSERT_TRUE(own.bytes == expected.encoded) << what << " (own decoder)";
    }
}

struct WellMade {
    const char *name;
    Content content;
    unsigned width, height, bits;
    bool interlaced;
    LzwPolicy policy;
};

class WellMadePictures : public ::testing::TestWithParam<WellMade> {};

// The own decoder takes each (giflib is not asked), gives giflib's pixels, and the encoder
// writes giflib's bytes, which giflib decodes to the same pixels.
TEST_P(WellMadePictures, AreDecodedByTheOwnDecoderAndEncodedAsGiflibDid) {
    const WellMade &made = GetParam();
    const std::string gif = Assemble(
        Still(made.content, made.width, made.height, made.bits, made.interlaced, made.policy));
    const std::vector<std::string> pixels = GiflibPixels(gif);
    ASSERT_EQ(pixels.size(), 1u) << "giflib decodes the test's own picture";
    const GiflibResave expected = ResaveOnGiflibAlone(gif);
    ASSERT_EQ(expected.result, HW_OK);
    const Resaved own = Resave(gif, GifDecoders::OwnOnly);
    ASSERT_EQ(own.result, HW_OK) << "the own decoder declined a well-made picture";
    EXPECT_TRUE(own.bytes == expected.encoded);
    EXPECT_TRUE(Resave(gif, GifDecoders::GiflibOnly).bytes == expected.encoded);
    EXPECT_EQ(GiflibPixels(own.bytes), pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, WellMadePictures,
    ::testing::Values(
        WellMade{"seal400", Content::Seal, 400, 400, 2, false, {2}},
        WellMade{"seal400_16", Content::Seal, 400, 400, 4, false, {4}},
        WellMade{"seal300_256", Content::Seal, 300, 300, 8, false, {8}},
        WellMade{"seal_interlaced", Content::Seal, 203, 117, 3, true, {3}},
        WellMade{"noise256", Content::Noise, 400, 400, 8, false, {8}},
        WellMade{"noise2", Content::Noise, 97, 61, 1, false, {2}},
        WellMade{"stripes", Content::Stripes, 640, 31, 5, false, {5}},
        WellMade{"one_pixel", Content::Uniform, 1, 1, 1, false, {2}},
        WellMade{"one_pixel_interlaced", Content::Uniform, 1, 1, 1, true, {2}},
        // Strings up to the table's longest, 4,090 pixels of one colour.
        WellMade{"longest_strings", Content::Uniform, 4096, 2048, 2, false, {2}},
        WellMade{"clear_every_two_codes", Content::Seal, 48, 48, 2, false, {2, 2}},
        WellMade{"clear_every_500", Content::Noise, 200, 200, 6, false, {6, 500}},
        WellMade{"deferred_clear", Content::Noise, 300, 300, 8, false, {8, 0, true}},
        WellMade{"deferred_clear_uniform", Content::Uniform, 4096, 2048, 2, false, {2, 0, true}},
        WellMade{"wide_code_size", Content::Stripes, 100, 80, 2, false, {8}}),
    [](const ::testing::TestParamInfo<WellMade> &info) { return std::string(info.param.name); });

// The pictures that another encoder made (ImageMagick drew the bench's seals; the example is
// older still): the own decoder takes each, and they come out as on giflib alone.
TEST(GifCodec, PicturesOfOtherEncodersAreDecodedByTheOwnDecoder) {
    namespace fs = std::filesystem;
    std::vector<fs::path> pictures = {fs::path(VIZIZOVIVE_SOURCE_DIR) / "examples" / "seal.gif"};
    for (const auto &entry :
         fs::directory_iterator(fs::path(VIZIZOVIVE_SOURCE_DIR) / "bench" / "pictures")) {
        if (entry.path().extension() == ".gif") {
            pictures.push_back(entry.path());
        }
    }
    ASSERT_GE(pictures.size(), 11u);
    for (const fs::path &path : pictures) {
        std::ifstream file(path, std::ios::binary);
        const std::string gif((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
        ASSERT_EQ(Resave(gif, GifDecoders::OwnOnly).result, HW_OK) << path;
        ExpectSameAsGiflibAlone(gif, path.string());
    }
}

// An animated picture with everything the re-save keeps and drops: the two decoders list its
// extension blocks alike, so the same graphic controls and loop count come out.
TestPicture Animated() {
    TestPicture picture;
    picture.width = 40;
    picture.height = 30;
    picture.globalBits = 3;
    picture.flagsExtra = 0x58;  // colour resolution 6, sorted
    picture.background = 5;
    picture.aspect = 49;
    picture.after = "trailing bytes";
    const unsigned char loop[3] = {1, 7, 1};
    for (int f = 0; f < 3; ++f) {
        TestFrame frame;
        frame.left = 3 * f;
        frame.top = 2 * f;
        frame.width = 20 + f;
        frame.height = 10 + 3 * f;
        frame.localBits = f == 1 ? 4 : 0;
        frame.interlaced = f == 2;
        frame.policy.codeSize = f == 1 ? 4 : 3;
        const std::string pixels =
            Pixels(Content::Noise, frame.width, frame.height, f == 1 ? 16 : 8, 11 + f);
        frame.pixels = frame.interlaced ? Interlace(pixels, frame.width, frame.height) : pixels;
        if (f == 0) {
            frame.before = Extension(0xFE, {"a comment that hides data"}) +
                           Extension(0xFF, {"NETSCAPE2.0", std::string(loop, loop + 3)}) +
                           Extension(0xFF, {"XMPDataXMP!", "hidden app data"});
        }
        frame.before += Extension(0xF9, {std::string("\x09\x0A\x00\x02", 4)});
        if (f == 2) {
            frame.before += Extension(0xF9, {std::string("\x04\x01\x00\x00", 4)});
            frame.before += Extension(0x01, {"plain text", "more"});
        }
        picture.frames.push_back(frame);
    }
    return picture;
}

TEST(GifCodec, AnimatedPictureComesOutAsOnGiflibAlone) {
    const std::string gif = Assemble(Animated());
    ASSERT_EQ(ResaveOnGiflibAlone(gif).result, HW_OK);
    ASSERT_EQ(Resave(gif, GifDecoders::OwnOnly).result, HW_OK);
    ExpectSameAsGiflibAlone(gif, "animated");
}

// Extension blocks whose listing decides what comes out: a graphic control of a wrong length
// first, a loop block followed by an extension of function 0 (which giflib lists as a
// continuation), an empty extension, and a picture without any table.
TEST(GifCodec, ExtensionListingsAndMissingTablesComeOutAsOnGiflibAlone) {
    const unsigned char loop[3] = {1, 0, 0};
    const std::vector<std::string> befores = {
        Extension(0xF9, {"\x01\x02\x03"}) + Extension(0xF9, {std::string("\x01\x02\x03\x04", 4)}),
        Extension(0xFF, {"NETSCAPE2.0"}) + Extension(0x00, {std::string(loop, loop + 3)}),
        Extension(0xFF, {"ANIMEXTS1.0", std::string(loop, loop + 3)}),
        Extension(0xFF, {"NETSCAPE2.0", std::string("\x02\x05\x00", 3)}),
        Extension(0xF9, {}),
        std::string("!\xF9\x00", 3),
    };
    for (std::size_t i = 0; i < befores.size(); ++i) {
        TestPicture picture = Still(Content::Stripes, 30, 20, 2, false, {2});
        picture.frames[0].before = befores[i];
        ExpectSameAsGiflibAlone(Assemble(picture), "extension case " + std::to_string(i));
    }
    TestPicture tableless = Still(Content::Stripes, 30, 20, 2, false, {2});
    tableless.globalBits = 0;
    ExpectSameAsGiflibAlone(Assemble(tableless), "no table");
    TestPicture beyond = Still(Content::Stripes, 30, 20, 1, false, {3});
    beyond.frames[0].pixels = Pixels(Content::Stripes, 30, 20, 8, 1);
    ExpectSameAsGiflibAlone(Assemble(beyond), "pixels beyond the table");
}

// Damage anywhere (a flipped byte, a cut, a code beyond the table, code sizes giflib takes and
// the own decoder leaves to it) never makes the shipped re-save differ from giflib alone's.
TEST(GifCodec, DamagedPicturesComeOutAsOnGiflibAlone) {
    std::mt19937 random(20270103);
    const std::vector<std::string> originals = {
        Assemble(Animated()),
        Assemble(Still(Content::Seal, 64, 64, 2, false, {2})),
        Assemble(Still(Content::Noise, 40, 40, 8, false, {8, 0, true})),
        Assemble(Still(Content::Stripes, 33, 17, 3, true, {3, 3})),
    };
    int taken = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string gif = originals[round % originals.size()];
        const int flips = 1 + static_cast<int>(random() % 3);
        for (int f = 0; f < flips; ++f) {
            gif[random() % gif.size()] = static_cast<char>(random() & 0xFF);
        }
        if (round % 7 == 0) {
            gif.resize(random() % gif.size());
        }
        ExpectSameAsGiflibAlone(gif, "round " + std::to_string(round));
        taken += Resave(gif, GifDecoders::OwnOnly).result == HW_OK;
    }
    // Damage in the pixels' codes is decoded, not only declined.
    EXPECT_GT(taken, 100);
    for (unsigned codeSize : {0u, 1u, 9u, 12u}) {
        TestPicture picture = Still(Content::Stripes, 8, 8, 1, false, {2});
        std::string gif = Assemble(picture);
        gif[6 + 7 + 6 + 10] = static_cast<char>(codeSize);
        ExpectSameAsGiflibAlone(gif, "code size " + std::to_string(codeSize));
    }
}

}  // namespace
}  // namespace vizizovive::testing

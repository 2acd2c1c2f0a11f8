// The buffers a thread keeps between conversions: what one conversion leaves in them never
// reaches the next, a large record does not keep its memory, and a conversion started from the
// trace sink, inside another on the same thread, does not share them.
#include "conversion/scratch.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "conversion/trace_lines.h"
#include "secrets/secret_memory.h"
#include "tests/conversion/conversion_fixture.h"

namespace vizizovive::testing {
namespace {

SealRecord RecordWithImageOf(std::size_t bytes, char fill) {
    SealRecord record;
    record.image = std::string(bytes, fill);
    record.fields[0] = std::string(bytes / 3, 'N');
    return record;
}

class KeptBuffers : public ConversionTest {
  protected:
    // The output a thread that never converted before makes of the record.
    std::string FreshThreadOutput(const SealRecord &record) {
        std::string made;
        std::thread([&] {
            EXPECT_EQ(ConvertRecord(record), 0);
            made = ReadFile(output);
        }).join();
        return made;
    }
};

// Large, small and large again on one thread: every output is what a fresh thread makes.
TEST_F(KeptBuffers, EachConversionOnAThreadGivesWhatAFreshThreadGives) {
    const SealRecord records[] = {RecordWithImageOf(3 << 20, 'L'), RecordWithImageOf(100, 's'),
                                  RecordWithImageOf(40000, 'm'), RecordWithImageOf(10, 't')};
    std::string expected[4];
    for (int i = 0; i < 4; ++i) {
        expected[i] = FreshThreadOutput(records[i]);
    }
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(ConvertRecord(records[i]), 0);
            EXPECT_EQ(ReadFile(output), expected[i]) << "record " << i << ", round " << round;
        }
    }
}

// The idle buffers' memory over their whole capacity, one after another.
std::string IdleBuffersMemory() {
    std::string all;
    LookAtIdleScratch(
        [](const char *memory, std::size_t capacity, void *context) {
            static_cast<std::string *>(context)->append(memory, capacity);
        },
        &all);
    return all;
}

// The text of the input with a CR LF pair after every 76 characters, as a mail or a Windows
// tool breaks it.
std::string WithLineBreaks(const std::string &text) {
    std::string broken;
    for (std::size_t at = 0; at < text.size(); at += 76) {
        broken += text.substr(at, 76) + "\r\n";
    }
    return broken;
}

// A conversion wipes its buffers only as far as it wrote in them, not over their capacity: so
// after large and small records, texts cut short (line breaks removed, bytes after the record's
// zero, a zero in the input text), refused records and a small record after a large one, no
// idle buffer may still hold a deciphered piece of any of them (the pictures' runs of 'L' and
// 's', the first field's 'N's, the bytes after a record's zero).
TEST_F(KeptBuffers, HoldNoDecipheredBytesWhateverTheirCapacity) {
    const SealRecord large = RecordWithImageOf(900 * 1024, 'L');
    const SealRecord small = RecordWithImageOf(100, 's');
    const std::string tail = "deciphered tail after the record's zero";
    const std::vector<std::pair<std::string, std::string>> inputs = {
        {"large", large.InputText()},
        {"small after large", small.InputText()},
        {"line breaks", WithLineBreaks(large.InputText())},
        {"bytes after the record's zero", WrapPayload(small.Plain() + '\0' + tail)},
        {"a zero in the input text", small.InputText() + std::string("\0tail", 5)},
        {"wrong key", WrapPayload(large.Plain(), std::string(360, 'k'))},
        {"not base64", large.InputText().substr(0, 5000) + "!"},
        {"small again", small.InputText()},
    };
    for (const auto &[what, text] : inputs) {
        WriteFile(input, text);
        Convert();
        const std::string memory = IdleBuffersMemory();
        for (const std::string &piece :
             {std::string(16, 'L'), std::string(16, 's'), std::string(16, 'N'), tail}) {
            EXPECT_EQ(memory.find(piece), std::string::npos)
                << what << ": \"" << piece.substr(0, 8) << "...\" is still in a kept buffer";
        }
    }
}

TEST(ShrinkOversized, KeepsTheMemoryOfUsualBuffersAndLetsLargeOnesGo) {
    std::string usual(SCRATCH_KEPT_CAPACITY / 2, 'x');
    const char *memory = usual.data();
    ShrinkOversized(usual);
    EXPECT_EQ(usual.data(), memory);

    std::string large(SCRATCH_KEPT_CAPACITY + 1, 'x');
    ShrinkOversized(large);
    EXPECT_TRUE(large.empty());
    EXPECT_LT(large.capacity(), 64u);
}

// A buffer with room keeps its memory and its bytes; one that must grow takes what it is asked
// for, not the double a growing string takes (every byte of a kept buffer is wiped after each
// conversion).
TEST(MakeRoomFor, GrowsABufferToWhatIsAskedOnly) {
    std::string roomy;
    roomy.reserve(1000);
    roomy = "kept";
    const char *memory = roomy.data();
    MakeRoomFor(roomy, 1000);
    EXPECT_EQ(roomy.data(), memory);
    EXPECT_EQ(roomy, "kept");

    std::string grown;
    grown.reserve(900);
    MakeRoomFor(grown, 1000);
    EXPECT_GE(grown.capacity(), 1000u);
    EXPECT_LT(grown.capacity(), 1800u);
}

// The sink runs on the converting thread; a host may convert another record from it.
struct NestedConversion {
    std::string input, output;
    int result = -1;
    bool started = false;
};
NestedConversion nested;

void ConvertFromTheSink(const char *line) {
    if (!nested.started && std::string(line) == TRACE_INPUT_READ) {
        nested.started = true;
        nested.result = KTConverToBStyleMergeData(nested.input.c_str(), nested.output.c_str());
    }
}

TEST_F(KeptBuffers, AConversionFromTheTraceSinkHasBuffersOfItsOwn) {
    const SealRecord outer = RecordWithImageOf(50000, 'o'), inner = RecordWithImageOf(7000, 'i');
    const std::string expectedOuter = FreshThreadOutput(outer);
    const std::string expectedInner = FreshThreadOutput(inner);
    nested = NestedConversion{work.File("inner.txt"), work.File("inner-out.txt"), -1, false};
    WriteFile(nested.input, inner.InputText());
    KTSetTraceSink(ConvertFromTheSink);
    const int result = ConvertRecord(outer);
    KTSetTraceSink(nullptr);
    ASSERT_TRUE(nested.started);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(nested.result, 0);
    EXPECT_EQ(ReadFile(output), expectedOuter);
    EXPECT_EQ(ReadFile(nested.output), expectedInner);
}

}  // namespace
}  // namespace vizizovive::testing

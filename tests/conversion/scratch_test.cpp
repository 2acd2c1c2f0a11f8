// The buffers a thread keeps between conversions: what one conversion leaves in them never
// reaches the next, a large record does not keep its memory, and a conversion started from the
// trace sink, inside another on the same thread, does not share them.
#include "conversion/scratch.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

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

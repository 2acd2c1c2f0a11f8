// Many conversions at once in one process, each with its own files: every output is its own,
// every trace line arrives whole, and no temporary picture is left.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>

#include "tests/conversion/conversion_fixture.h"

namespace vizizovive::testing {
namespace {

// Rounds per thread; a slow build (ThreadSanitizer) may ask for fewer.
int RoundsPerThread() {
    std::string configured;
    if (GetEnvironment("VIZIZOVIVE_CONCURRENCY_ROUNDS", configured) && !configured.empty()) {
        return std::atoi(configured.c_str());
    }
    return 200;
}

TEST_F(ConversionTest, SixteenThreadsConvertTheirOwnRecords) {
    constexpr int kThreads = 16;
    const int rounds = RoundsPerThread();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t, rounds, &wrong] {
            for (int round = 0; round < rounds; ++round) {
                const std::string serial =
                    "thread " + std::to_string(t) + " round " + std::to_string(round);
                SealRecord record;
                record.fields[4] = serial;
                const std::string in = work.File("in-" + std::to_string(t));
                const std::string out = work.File("out-" + std::to_string(t));
                WriteFile(in, record.InputText());
                if (KTConverToBStyleMergeData(in.c_str(), out.c_str()) != 0 ||
                    ParseSealInfo(DecodeBase64Outside(ReadFile(out)))[7].second != serial) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);

    const std::set<std::string> whole = {std::string(42, '=') + ">", std::string(42, '=') + "1",
                                         "Convert...End..."};
    const auto lines = trace.Lines();
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(3 * kThreads * rounds));
    for (const std::string &line : lines) {
        EXPECT_EQ(whole.count(line), 1u) << "not a whole trace line: " << line;
    }
    EXPECT_TRUE(LeftoverImageFiles(tempFolder).empty());
}

}  // namespace
}  // namespace vizizovive::testing

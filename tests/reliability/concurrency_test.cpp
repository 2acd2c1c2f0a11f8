// Many conversions at once in one process, each with its own files: every output is its own,
// every trace line arrives whole, and no temporary picture is left.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>

#include "conversion/key_lookup.h"
#include "secrets/host_key.h"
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

enum class KeySource { Host, KeyFile };

// The host's key, or only the key file that VIZIZOVIVE_KEY_FILE names, as hosts that never set
// the key deploy it.
class ManyThreads : public ConversionTest, public ::testing::WithParamInterface<KeySource> {
  protected:
    void SetUp() override {
        if (GetParam() == KeySource::KeyFile) {
            ForgetHostPayloadKey();
            WriteFile(keyFile, TestKeyBytes());
            SetEnvironment(PAYLOAD_KEY_FILE_VARIABLE, keyFile);
        }
    }
    void TearDown() override { UnsetEnvironment(PAYLOAD_KEY_FILE_VARIABLE); }

    const std::string keyFile = work.File("key");
};

TEST_P(ManyThreads, SixteenThreadsConvertTheirOwnRecords) {
    constexpr int THREAD_COUNT = 16;
    const int rounds = RoundsPerThread();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREAD_COUNT; ++t) {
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
                                         "The seal picture is embedded unchanged: HandWriteDll "
                                         "declines a GIF beyond its budget (more than 4096 x 4096 "
                                         "pixels, 4,096 frames or 16,384 extension blocks)",
                                         "Convert...End..."};
    const auto lines = trace.Lines();
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(4 * THREAD_COUNT * rounds));
    for (const std::string &line : lines) {
        EXPECT_EQ(whole.count(line), 1u) << "not a whole trace line: " << line;
    }
    EXPECT_TRUE(LeftoverImageFiles(tempFolder).empty());
}

// The settings may change while conversions run, as the header says: setting the same key and
// code page again and again from another thread costs no conversion anything.
TEST_F(ConversionTest, SettingsChangeWhileConversionsRun) {
    const std::string keyBytes = TestKeyBytes();
    const auto *key = reinterpret_cast<const unsigned char *>(keyBytes.data());
    std::atomic<bool> done{false};
    std::thread setter([&] {
        while (!done.load()) {
            EXPECT_EQ(KTSetPayloadKey(key, KT_PAYLOAD_KEY_LENGTH), 0);
#ifndef _WIN32
            EXPECT_EQ(KTSetCodePage(936), 0);
#endif
        }
    });
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([this, t, &wrong] {
            const std::string in = work.File("setting-in-" + std::to_string(t));
            const std::string out = work.File("setting-out-" + std::to_string(t));
            WriteFile(in, SealRecord().InputText());
            for (int round = 0; round < RoundsPerThread() / 4 + 1; ++round) {
                if (KTConverToBStyleMergeData(in.c_str(), out.c_str()) != 0) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    done.store(true);
    setter.join();
    EXPECT_EQ(wrong.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(KeyFrom, ManyThreads,
                         ::testing::Values(KeySource::Host, KeySource::KeyFile),
                         [](const auto &info) {
                             return info.param == KeySource::Host ? "TheHost" : "AKeyFile";
                         });

}  // namespace
}  // namespace vizizovive::testing

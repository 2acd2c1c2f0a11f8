// A conversion killed at any moment leaves at the output path either the former file or the
// complete new one, never a part. Child processes convert a large record and are killed with
// SIGKILL after random delays.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "tests/conversion/conversion_fixture.h"

namespace vizizovive::testing {
namespace {

TEST_F(ConversionTest, AKilledConversionLeavesTheFormerOrTheWholeOutput) {
    SealRecord record;
    record.image.assign(6 * 1024 * 1024, '\x5A');
    WriteFile(input, record.InputText());

    // How long one conversion takes, and what it writes.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(Convert(), 0);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - started)
                          .count();
    const std::string complete = ReadFile(output);
    const std::string former = "former output";

    std::mt19937 random(20261222);
    int keptFormer = 0, gotComplete = 0;
    for (int attempt = 0; attempt < 25; ++attempt) {
        WriteFile(output, former);
        ChildProcess child(
            [&] { return KTConverToBStyleMergeData(input.c_str(), output.c_str()) == 0 ? 0 : 1; });
        ASSERT_TRUE(child.Started());
        const long delay = static_cast<long>(random() % static_cast<unsigned>(took * 12 / 10 + 1));
        timespec pause{delay / 1000000, (delay % 1000000) * 1000};
        ::nanosleep(&pause, nullptr);
        child.Kill();

        const std::string now = ReadFile(output);
        ASSERT_TRUE(now == former || now == complete)
            << "attempt " << attempt << ": a part of " << now.size() << " bytes";
        (now == former ? keptFormer : gotComplete) += 1;
    }
    std::cout << "[ killed   ] 25 conversions of " << took << " us: " << keptFormer
              << " left the former output, " << gotComplete << " the complete one\n";
}

}  // namespace
}  // namespace vizizovive::testing

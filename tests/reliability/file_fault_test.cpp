// Every file operation of a conversion fails in turn: the k-th operation for k = 1, 2, ... until
// a conversion no longer reaches k. Each failure must cost nothing: a 404 (or 0 where the failed
// operation's result is not needed), no temporary picture left, no partial output, and the
// former output byte for byte as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>

#include "platform/test_seams.h"
#include "tests/conversion/conversion_fixture.h"

namespace vizizovive::testing {
namespace {

struct FaultPlan {
    long failAt = 0;  // 1-based index of the operation to fail; 0: none
    long seen = 0;
    platform::FileOperation failed{};
    std::string failedPath;
};

FaultPlan plan;

bool FailTheKthOperation(platform::FileOperation operation, const char *path) {
    if (++plan.seen != plan.failAt) {
        return false;
    }
    plan.failed = operation;
    plan.failedPath = path;
    return true;
}

const char *Name(platform::FileOperation operation) {
    static const char *const OPERATION_NAMES[] = {"open",  "create", "length", "read",
                                                  "write", "close",  "rename", "delete"};
    return OPERATION_NAMES[static_cast<int>(operation)];
}

// With a former output (replaced through a temporary name) and without one (a new file that
// takes its name once whole).
class FileFaults : public ConversionTest, public ::testing::WithParamInterface<bool> {
  protected:
    ~FileFaults() override { platform::SetFileFaultHook(nullptr); }

    bool OnlyExpectedFilesRemain() const {
        for (const std::string &name : work.Names()) {
            if (name != "input.txt" && name != "output.txt" && name != "tmp") {
                ADD_FAILURE() << "left behind: " << name;
                return false;
            }
        }
        return true;
    }
};

TEST_P(FileFaults, EachFailingOperationCostsNothing) {
    const bool replacing = GetParam();
    SealRecord record;
    WriteFile(input, record.InputText());
    const std::string former = "former output";
    std::map<std::string, int> failedByOperation;
    long k = 1;
    for (;; ++k) {
        if (replacing) {
            WriteFile(output, former);
        } else {
            RemoveFile(output);
        }
        plan = FaultPlan{k, 0, {}, ""};
        trace.Clear();
        platform::SetFileFaultHook(FailTheKthOperation);
        const int result = Convert();
        platform::SetFileFaultHook(nullptr);
        if (plan.seen < k) {
            EXPECT_EQ(result, 0) << "a conversion without a fault";
            break;
        }
        const std::string what = std::string(Name(plan.failed)) + " of " + plan.failedPath;
        ++failedByOperation[Name(plan.failed)];
        const bool ignoredDeletion = plan.failed == platform::FileOperation::Delete;
        if (ignoredDeletion) {
            // The picture's deletion goes unchecked: the conversion succeeds and the file stays.
            EXPECT_EQ(result, 0) << what;
            RemoveFile(plan.failedPath);
        } else {
            EXPECT_EQ(result, 404) << what;
            if (replacing) {
                EXPECT_EQ(ReadFile(output), former) << what;
            } else {
                EXPECT_FALSE(FileExists(output)) << what;
            }
            EXPECT_NE(trace.Lines().back().find(platform::INJECTED_FAULT_REASON), std::string::npos)
                << what << ": " << trace.Lines().back();
            const std::vector<std::string> lines = trace.Lines();
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "Convert...End..."), 0)
                << what << ": the host is told of a success";
        }
        EXPECT_TRUE(LeftoverImageFiles(tempFolder).empty()) << what;
        EXPECT_TRUE(OnlyExpectedFilesRemain()) << what;
    }
    // Every kind of operation was made to fail at least once.
    for (const char *operation :
         {"open", "create", "length", "read", "write", "close", "rename", "delete"}) {
        EXPECT_GT(failedByOperation[operation], 0) << operation;
    }
    std::cout << "[ injected ] " << (k - 1) << " file operations failed in turn\n";
}

INSTANTIATE_TEST_SUITE_P(Outputs, FileFaults, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "ReplacingAFormerOutput" : "MakingANewOutput";
                         });

}  // namespace
}  // namespace vizizovive::testing

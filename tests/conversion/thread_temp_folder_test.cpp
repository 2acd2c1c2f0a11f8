// A thread's own temporary folder (what `vizizovive batch` gives each worker) takes that
// thread's pictures; other threads keep the system's, and the setting goes with the thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/temp_path.h"
#include "platform/test_seams.h"
#include "tests/conversion/conversion_fixture.h"

namespace vizizovive::testing {
namespace {

// Held while seenPictures is touched by the recorder, which runs on whichever thread is
// converting.
std::mutex seenLock;
std::vector<std::string> seenPictures;

// Takes the place of the GIF re-saver: it copies the source path into the list, leaves the file as
// it is and returns 0.
int HW_CALL RecordThePicturePath(const char *source, const char *) {
    std::lock_guard<std::mutex> guard(seenLock);
    seenPictures.push_back(source);
    return 0;
}

bool StartsWith(const std::string &text, const std::string &prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

class ThreadTempFolder : public ConversionTest {
  protected:
    ThreadTempFolder() {
        // The list is global and outlives the fixture, so paths from an earlier run would shift
        // the two indexes read below.
        seenPictures.clear();
        platform::SetGifResaver(RecordThePicturePath);
    }
};

TEST_F(ThreadTempFolder, TakesThisThreadsPicturesAndNoOtherThreads) {
    // The closing slash keeps the prefix check exact: a path in "own2/" does not start with
    // "own/".
    const std::string own = work.File("own") + "/";
    std::filesystem::create_directory(own);
    WriteFile(input, SealRecord().InputText());
    const std::string otherOutput = work.File("other-output.txt");
    // Starting at -1 keeps a conversion that never ran from passing as 0.
    int ownResult = -1, otherResult = -1;
    std::thread withOwnFolder([&] {
        platform::SetThreadTempFolder(own.c_str());
        ownResult = KTConverToBStyleMergeData(input.c_str(), output.c_str());
        platform::SetThreadTempFolder(nullptr);
    });
    // Joined before the second thread starts, so entry 0 belongs to the thread with its own folder
    // and entry 1 to the other. Run side by side, they could record in either order.
    withOwnFolder.join();
    std::thread withoutOne(
        [&] { otherResult = KTConverToBStyleMergeData(input.c_str(), otherOutput.c_str()); });
    withoutOne.join();
    ASSERT_EQ(ownResult, 0);
    ASSERT_EQ(otherResult, 0);
    ASSERT_EQ(seenPictures.size(), 2u);
    EXPECT_TRUE(StartsWith(seenPictures[0], own)) << seenPictures[0];
    EXPECT_TRUE(StartsWith(seenPictures[1], TempFolderPath())) << seenPictures[1];
    EXPECT_TRUE(LeftoverImageFiles(own).empty());
    EXPECT_EQ(ReadFile(output), ReadFile(otherOutput));
    EXPECT_EQ(platform::ThreadTempFolder(), nullptr) << "set on another thread only";
}

}  // namespace
}  // namespace vizizovive::testing

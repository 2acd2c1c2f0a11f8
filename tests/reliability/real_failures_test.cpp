// Failures the system makes itself, not injected ones: a full filesystem, an unreadable input,
// a folder where files cannot be made.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "tests/conversion/conversion_fixture.h"

namespace vizizovive::testing {
namespace {

// A small filesystem of its own, where the machine allows mounting one.
class SmallFilesystem {
  public:
    explicit SmallFilesystem(const std::string &folder, const char *size = "256k")
        : mountPoint(folder) {
        std::filesystem::create_directory(mountPoint);
        const std::string options = std::string("size=") + size;
        isMounted = ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallFilesystem() {
        if (isMounted) {
            ::umount2(mountPoint.c_str(), MNT_DETACH);
        }
    }
    bool Mounted() const { return isMounted; }

  private:
    std::string mountPoint;
    bool isMounted;
};

// The output goes out in pieces: a filesystem that fills in the first piece, or in a later one
// after others were written, leaves the former output as it was and nothing beside it.
TEST_F(ConversionTest, AFullFilesystemIs404AndKeepsTheFormerOutput) {
    struct Case {
        const char *size;
        std::size_t pictureBytes;
    };
    for (const Case &c : {Case{"256k", 400 * 1024},   // an output of one piece
                          Case{"1536k", 3 << 20}}) {  // 22 pieces: a few fit, then none
        const std::string small = work.File(std::string("small-") + c.size);
        SmallFilesystem filesystem(small, c.size);
        if (!filesystem.Mounted()) {
            GTEST_SKIP() << "this machine does not allow mounting a small filesystem";
        }
        const std::string target = small + "/out.txt";
        WriteFile(target, "former output");
        SealRecord record;
        record.image.assign(c.pictureBytes, 'i');
        WriteFile(input, record.InputText());
        EXPECT_EQ(KTConverToBStyleMergeData(input.c_str(), target.c_str()), 404) << c.size;
        EXPECT_NE(trace.Lines().back().find("No space left on device"), std::string::npos)
            << trace.Lines().back();
        EXPECT_EQ(ReadFile(target), "former output") << c.size;
        std::size_t files = 0;
        for (const auto &entry : std::filesystem::directory_iterator(small)) {
            (void)entry;
            ++files;
        }
        EXPECT_EQ(files, 1u) << "no partial file beside the output, " << c.size;
    }
}

// A temporary folder with room for the picture and not for its re-saved copy (another user who
// shares it may have filled it): the conversion succeeds, as the re-saver's result is not looked
// at, with the picture as it came, hidden comment and all, and says so and why.
TEST_F(ConversionTest, AFullTemporaryFolderEmbedsThePictureUnchangedAndSaysWhy) {
    const std::string small = work.File("small-tmp");
    SmallFilesystem filesystem(small, "64k");
    if (!filesystem.Mounted()) {
        GTEST_SKIP() << "this machine does not allow mounting a small filesystem";
    }
    // One page left: the picture's file takes it.
    WriteFile(small + "/filler", Bytes(60 * 1024, 'f'));
    TempFolderScope full(small + "/");
    SealRecord record;
    record.image = GifWithHiddenComment("a hidden comment");
    EXPECT_EQ(ConvertRecord(record), 0) << trace.Lines().back();
    EXPECT_EQ(SealDataOf(OutputElements()), record.image);
    const std::vector<std::string> lines = trace.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "The seal picture is embedded unchanged: HandWriteDll could not write it "
                        "again (No space left on device)"),
              lines.end())
        << lines[lines.size() - 2];
    KTOutcome outcome{};
    outcome.size = sizeof outcome;
    ASSERT_EQ(KTLastOutcome(&outcome), 0);
    EXPECT_EQ(outcome.picture, KT_PICTURE_RESAVE_FAILED);
    EXPECT_STREQ(outcome.pictureReason,
                 "HandWriteDll could not write it again (No space left on device)");

    // Asked for a clean picture, the same conversion fails with 107 and writes no output.
    std::remove(output.c_str());
    EXPECT_EQ(
        KTConvertFileEx(input.c_str(), output.c_str(), KT_OPTION_REQUIRE_CLEAN_PICTURE, &outcome),
        KT_RESULT_PICTURE_NOT_CLEAN);
    EXPECT_EQ(outcome.picture, KT_PICTURE_RESAVE_FAILED);
    EXPECT_FALSE(FileExists(output));
}

TEST_F(ConversionTest, AFolderWhereNoFileCanBeMadeIs404) {
    WriteFile(input, SealRecord().InputText());
    // Not even root may make a file in /proc.
    EXPECT_EQ(KTConverToBStyleMergeData(input.c_str(), "/proc/vizizovive-out.txt"), 404);
    EXPECT_NE(trace.Lines().back().find("/proc/vizizovive-out.txt"), std::string::npos);
}

TEST_F(ConversionTest, AnInputWithoutReadPermissionIs404) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads any file";
    }
    WriteFile(input, SealRecord().InputText());
    ::chmod(input.c_str(), 0);
    EXPECT_EQ(Convert(), 404);
    EXPECT_NE(trace.Lines().back().find("Permission denied"), std::string::npos);
}

}  // namespace
}  // namespace vizizovive::testing

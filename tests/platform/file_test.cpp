/*
 * Runs file opening, reading and moving, and the choice of temporary folder, against the real file
 * system. Tests that expect a refusal mostly go through ErrorOf, which turns a FileError into its
 * text, and then compare how that text begins. The tests that touch files work inside their own
 * ScratchFolder, while the TMPDIR test changes the process environment and puts it back.
 */
#include "platform/file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "platform/temp_path.h"
#include "tests/support/test_support.h"

namespace vizizovive::platform {
namespace {

using vizizovive::testing::ScratchFolder;

// Returns an empty string when the action throws nothing, so a missing error fails the callers'
// prefix checks. The action is a plain function pointer, so the lambdas can capture nothing and
// get the path as an argument.
std::string ErrorOf(void (*action)(const std::string &), const std::string &path) {
    try {
        action(path);
    } catch (const FileError &error) {
        return error.what();
    }
    return "";
}

TEST(File, OpeningAMissingFileNamesItAndTheReason) {
    ScratchFolder folder;
    const std::string path = folder.File("absent.txt");
    const std::string error =
        ErrorOf([](const std::string &p) { File().Open(p.c_str(), OpenMode::ReadExisting); }, path);
    // rfind with position 0 can match only at the start: 0 means the message begins with this
    // text, npos that it does not.
    EXPECT_EQ(
        error.rfind(
            "Cannot open file \"" + path + "\": " + vizizovive::testing::MISSING_FILE_REASON, 0),
        0u)
        << error;
}

TEST(File, CreateNewNeverOpensAFileThatIsThere) {
    ScratchFolder folder;
    const std::string path = folder.File("there.txt");
    vizizovive::testing::WriteFile(path, "keep me");
    const std::string error =
        ErrorOf([](const std::string &p) { File().Open(p.c_str(), OpenMode::CreateNew); }, path);
    EXPECT_EQ(error.rfind("Cannot create file \"" + path + "\": ", 0), 0u) << error;
    EXPECT_EQ(vizizovive::testing::ReadFile(path), "keep me");
}

#ifndef _WIN32
TEST(File, APrivateFileIsForItsOwnerOnly) {
    ScratchFolder folder;
    const std::string path = folder.File("private");
    File file;
    file.Open(path.c_str(), OpenMode::CreateNewPrivate);
    file.Write("x", 1);
    file.Close();
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}
#endif

TEST(File, ASecondOpenerIsRefusedWhileTheFileIsHeld) {
    ScratchFolder folder;
    const std::string path = folder.File("held.txt");
    vizizovive::testing::WriteFile(path, "data");
    File holder;
    holder.Open(path.c_str(), OpenMode::ReadExisting);
    const std::string error =
        ErrorOf([](const std::string &p) { File().Open(p.c_str(), OpenMode::ReadExisting); }, path);
    EXPECT_EQ(error.rfind("Cannot open file \"" + path + "\": ", 0), 0u) << error;
    // Reading succeeds only after this Close, which shows that the refusal ends with the holder.
    holder.Close();
    EXPECT_EQ(ReadWholeFile(path.c_str()), "data");
}

TEST(File, ReadingADirectoryIsAnOpenError) {
    ScratchFolder folder;
    const std::string error =
        ErrorOf([](const std::string &p) { ReadWholeFile(p.c_str()); }, folder.Path());
    // On POSIX systems a directory can be opened for reading and fails only when read, yet the
    // message must still be the one for opening.
    EXPECT_EQ(error.rfind("Cannot open file \"" + folder.Path() + "\": ", 0), 0u) << error;
}

TEST(ReadWholeFile, ReturnsEveryByte) {
    ScratchFolder folder;
    const std::string path = folder.File("bytes");
    // The explicit length keeps the bytes after the embedded zero; without it the string would be
    // just "a".
    const std::string bytes("a\0b\r\n\xFF", 6);
    vizizovive::testing::WriteFile(path, bytes);
    EXPECT_EQ(ReadWholeFile(path.c_str()), bytes);
}

TEST(MoveFileReplacing, ReplacesTheDestinationAndFailsOnAMissingSource) {
    ScratchFolder folder;
    vizizovive::testing::WriteFile(folder.File("new"), "new");
    vizizovive::testing::WriteFile(folder.File("old"), "old");
    MoveFileReplacing(folder.File("new").c_str(), folder.File("old").c_str());
    EXPECT_EQ(vizizovive::testing::ReadFile(folder.File("old")), "new");
    EXPECT_FALSE(vizizovive::testing::FileExists(folder.File("new")));
    EXPECT_THROW(MoveFileReplacing(folder.File("new").c_str(), folder.File("old").c_str()),
                 FileError);
}

#ifndef _WIN32
TEST(TempDirectory, FollowsTmpdirAndEndsInASeparator) {
    const char *former = std::getenv("TMPDIR");
    // Copied at once, since changing the variable may invalidate the pointer from getenv; later
    // former is only compared with null.
    const std::string saved = former != nullptr ? former : "";
    vizizovive::testing::SetEnvironment("TMPDIR", "/var/tmp");
    EXPECT_EQ(TemporaryFolder(), "/var/tmp/");
    vizizovive::testing::SetEnvironment("TMPDIR", "");
    EXPECT_EQ(TemporaryFolder(), "/tmp/");
    // 302 characters that already end in a separator: the result must be neither cut short nor
    // given a second one.
    const std::string deep = "/" + std::string(300, 'd') + "/";
    vizizovive::testing::SetEnvironment("TMPDIR", deep);
    EXPECT_EQ(TemporaryFolder(), deep);
    if (former != nullptr) {
        vizizovive::testing::SetEnvironment("TMPDIR", saved);
    } else {
        vizizovive::testing::UnsetEnvironment("TMPDIR");
    }
}

#endif

}  // namespace
}  // namespace vizizovive::platform

#include "platform/file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>

// The test program's flock comes before the C library's, for the library's code linked into it
// too: it fails with lockFailure where a test sets one, and is the C library's otherwise. No
// file system here refuses locks (as an NFS mount without its lock daemon does).
namespace {
std::atomic<int> lockFailure{0};
}

extern "C" int flock(int descriptor, int operation) {
    if (const int failure = lockFailure.load()) {
        errno = failure;
        return -1;
    }
    using Flock = int (*)(int, int);
    static const auto systemFlock = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
    return systemFlock(descriptor, operation);
}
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
    holder.Close();
    EXPECT_EQ(ReadWholeFile(path.c_str()), "data");
}

#ifndef _WIN32
// Another opener's lock is said as such; a lock that cannot be taken at all, for the system's
// own reason, is said with that reason, never as another opener's.
TEST(File, ALockThatCannotBeTakenGivesTheSystemsReason) {
    ScratchFolder folder;
    const std::string path = folder.File("unlockable.txt");
    vizizovive::testing::WriteFile(path, "data");
    const auto openError = [](const std::string &p) {
        File().Open(p.c_str(), OpenMode::ReadExisting);
    };
    {
        File holder;
        holder.Open(path.c_str(), OpenMode::ReadExisting);
        const std::string error = ErrorOf(openError, path);
        EXPECT_NE(error.find("in use by another opener"), std::string::npos) << error;
    }
    lockFailure = ENOLCK;
    const std::string error = ErrorOf(openError, path);
    lockFailure = 0;
    EXPECT_NE(error.find(std::strerror(ENOLCK)), std::string::npos) << error;
    EXPECT_EQ(error.find("in use"), std::string::npos) << error;
    EXPECT_EQ(ReadWholeFile(path.c_str()), "data");
}
#endif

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

// A file goes into the room it is offered only when it fits there whole; else, or with no room,
// into the string; and the bytes read are seen where they went.
TEST(ReadWholeFileIntoEither, TakesTheRoomOnlyForAFileThatFitsIt) {
    ScratchFolder folder;
    const std::string path = folder.File("bytes");
    HeldFolder held;
    held.Renew(folder.Path());
    struct Case {
        std::size_t fileLength;
        std::size_t roomSize;
        bool roomOffered;
        bool intoRoom;
    };
    for (const Case c :
         {Case{0, 0, true, true}, Case{5, 8, true, true}, Case{8, 8, true, true},
          Case{9, 8, true, false}, Case{5, 0, true, false}, Case{5, 8, false, false}}) {
        SCOPED_TRACE(std::to_string(c.fileLength) + " bytes, room " + std::to_string(c.roomSize));
        const std::string bytes(c.fileLength, 'b');
        vizizovive::testing::WriteFile(path, bytes);
        std::string room(c.roomSize + 1, 'r');  // one byte past the room, never written
        std::string other = "former";
        const std::string_view read = ReadWholeFileIntoEither(
            {held, "bytes", path.c_str()}, c.roomOffered ? &room[0] : nullptr, c.roomSize, other,
            OpenMode::ReadShared);
        EXPECT_EQ(read, bytes);
        EXPECT_EQ(read.data() == room.data(), c.intoRoom);
        EXPECT_EQ(room.back(), 'r');
        EXPECT_EQ(other, c.intoRoom ? "former" : bytes);
    }
}

#ifdef _WIN32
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
#endif

#ifndef _WIN32
TEST(TempDirectory, FollowsTmpdirAndEndsInASeparator) {
    const char *former = std::getenv("TMPDIR");
    const std::string saved = former != nullptr ? former : "";
    vizizovive::testing::SetEnvironment("TMPDIR", "/var/tmp");
    EXPECT_EQ(TemporaryFolder(), "/var/tmp/");
    vizizovive::testing::SetEnvironment("TMPDIR", "");
    EXPECT_EQ(TemporaryFolder(), "/tmp/");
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

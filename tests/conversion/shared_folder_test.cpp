// Outputs among other local users: root converting into a sticky, world-writable folder that
// another user also writes, a user converting over a file it may not write, and outputs that
// can only be written in place. The other user is real: made for the test, and its links,
// files and races come from its own processes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "tests/conversion/conversion_fixture.h"

namespace vizizovive::testing {
namespace {

class SharedFolder : public ConversionTest {
  protected:
    SharedFolder() {
        WriteFile(input, SealRecord().InputText());
        // Like /tmp: anyone may make names there, and only their owner may remove them.
        std::filesystem::create_directory(shared);
        ::chmod(shared.c_str(), 01777);
        ::chmod(work.Path().c_str(), 0711);
        WriteFile(victim, "root's secret");
        ::chmod(victim.c_str(), 0600);
    }

    int ConvertTo(const std::string &path) {
        return KTConverToBStyleMergeData(input.c_str(), path.c_str());
    }

    // What a conversion writes to a plain new file.
    std::string ExpectedOutput() {
        const std::string plain = work.File("plain-output");
        EXPECT_EQ(ConvertTo(plain), 0);
        return ReadFile(plain);
    }

    OtherUser other;
    const std::string shared = work.File("shared");
    const std::string victim = work.File("victim");
    const std::string target = shared + "/out.txt";
};

struct StatResult {
    unsigned uid;
    unsigned mode;
};

StatResult StatOf(const std::string &path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return {status.st_uid, status.st_mode};
}

TEST_F(SharedFolder, AnotherUsersLinkIsNotFollowedAndItsTargetStays) {
    REQUIRE_OTHER_USER(other);
    ASSERT_EQ(other.Run([&] { return ::symlink(victim.c_str(), target.c_str()); }), 0);
    EXPECT_EQ(ConvertTo(target), 404);
    EXPECT_NE(trace.Lines().back().find("symbolic link of another user"), std::string::npos)
        << trace.Lines().back();
    EXPECT_NE(trace.Lines().back().find(target), std::string::npos);
    EXPECT_EQ(ReadFile(victim), "root's secret");
    EXPECT_EQ(StatOf(victim).uid, 0u);
    EXPECT_TRUE(S_ISLNK(StatOf(target).mode));
}

// A dangling link would have root make a file wherever the other user chose.
TEST_F(SharedFolder, AnotherUsersDanglingLinkMakesNoFile) {
    REQUIRE_OTHER_USER(other);
    const std::string privateFolder = work.File("root-only");
    std::filesystem::create_directory(privateFolder);
    ::chmod(privateFolder.c_str(), 0700);
    const std::string planted = privateFolder + "/planted";
    ASSERT_EQ(other.Run([&] { return ::symlink(planted.c_str(), target.c_str()); }), 0);
    EXPECT_EQ(ConvertTo(target), 404);
    EXPECT_FALSE(FileExists(planted));
}

TEST_F(SharedFolder, AnotherUsersFileIsNeitherReplacedNorWritten) {
    REQUIRE_OTHER_USER(other);
    ASSERT_EQ(other.Run([&] {
        FILE *file = std::fopen(target.c_str(), "w");
        const bool ok = file != nullptr && std::fputs("the other user's", file) >= 0;
        return ok && std::fclose(file) == 0 && ::chmod(target.c_str(), 0666) == 0 ? 0 : 1;
    }),
              0);
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    EXPECT_EQ(ConvertTo(target), 404);
    EXPECT_NE(trace.Lines().back().find("a file of another user"), std::string::npos)
        << trace.Lines().back();
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, other.Uid());
    EXPECT_EQ(ReadFile(target), "the other user's");
}

// The rules are those of the kernel's protections: root's own links there are followed, and a
// new name there is root's.
TEST_F(SharedFolder, RootsOwnLinkIsFollowedAndANewOutputIsRoots) {
    REQUIRE_OTHER_USER(other);
    const std::string expected = ExpectedOutput();
    ASSERT_EQ(::symlink(victim.c_str(), target.c_str()), 0);
    EXPECT_EQ(ConvertTo(target), 0) << trace.Lines().back();
    EXPECT_EQ(ReadFile(victim), expected);
    const std::string fresh = shared + "/fresh.txt";
    EXPECT_EQ(ConvertTo(fresh), 0) << trace.Lines().back();
    EXPECT_EQ(StatOf(fresh).uid, 0u);
}

// The same rules for a user's conversion: in root's sticky folder, root's link (to a file the
// user may write) is followed, and root's file that anyone may write is written, in place.
TEST_F(SharedFolder, AUsersConversionUsesTheFolderOwnersLinkAndFile) {
    REQUIRE_OTHER_USER(other);
    const std::string expected = ExpectedOutput();
    other.Own(tempFolder);
    other.Own(input);
    const std::string usersFile = work.File("users-file");
    WriteFile(usersFile, "former");
    other.Own(usersFile);
    const std::string rootsLink = shared + "/roots-link.txt";
    ASSERT_EQ(::symlink(usersFile.c_str(), rootsLink.c_str()), 0);
    const std::string rootsFile = shared + "/roots-file.txt";
    WriteFile(rootsFile, "former");
    ::chmod(rootsFile.c_str(), 0666);
    EXPECT_EQ(other.Run([&] { return ConvertTo(rootsLink); }), 0);
    EXPECT_EQ(other.Run([&] { return ConvertTo(rootsFile); }), 0);
    EXPECT_EQ(ReadFile(usersFile), expected);
    EXPECT_EQ(ReadFile(rootsFile), expected);
    EXPECT_EQ(StatOf(rootsFile).uid, 0u);
    EXPECT_TRUE(S_ISLNK(StatOf(rootsLink).mode));
}

// Another user's link as a folder of the path, in the shared folder, leading to a folder of
// root's: it is not followed, whatever fs.protected_symlinks says, so nothing is made or
// replaced behind it.
TEST_F(SharedFolder, AnotherUsersLinkAsAFolderOfThePathIsNotFollowed) {
    REQUIRE_OTHER_USER(other);
    const std::string rootsFolder = work.File("roots-folder");
    std::filesystem::create_directory(rootsFolder);
    ::chmod(rootsFolder.c_str(), 0700);
    const std::string precious = rootsFolder + "/precious";
    WriteFile(precious, "root's");
    const std::string theirLink = shared + "/d";
    ASSERT_EQ(other.Run([&] { return ::symlink(rootsFolder.c_str(), theirLink.c_str()); }), 0);
    for (const char *name : {"new.txt", "precious"}) {
        trace.Clear();
        EXPECT_EQ(ConvertTo(theirLink + "/" + name), 404) << name;
        EXPECT_NE(trace.Lines().back().find("symbolic link of another user"), std::string::npos)
            << trace.Lines().back();
    }
    EXPECT_EQ(ReadFile(precious), "root's");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(rootsFolder),
                            std::filesystem::directory_iterator()),
              1);
    // Root's own link there is followed, as before.
    const std::string rootsLink = shared + "/mine";
    ASSERT_EQ(::symlink(rootsFolder.c_str(), rootsLink.c_str()), 0);
    EXPECT_EQ(ConvertTo(rootsLink + "/new.txt"), 0) << trace.Lines().back();
    EXPECT_TRUE(FileExists(rootsFolder + "/new.txt"));
}

// The other user swaps a folder of hers on the path for a link to a folder of root's and back,
// as fast as she can, while root makes new outputs below it: no output is ever made in root's
// folder; each lands in her folder or is refused.
TEST_F(SharedFolder, AFolderOfThePathSwappedForALinkNeverPutsAnOutputBehindIt) {
    REQUIRE_OTHER_USER(other);
    const std::string rootsFolder = work.File("roots-only");
    std::filesystem::create_directory(rootsFolder);
    ::chmod(rootsFolder.c_str(), 0700);
    const std::string hers = shared + "/hers";
    const std::string stop = work.File("stop");
    // The folder and the link change places in one step, back and forth.
    const std::string link = shared + "/hers-link";
    ASSERT_EQ(other.Run([&] {
        return ::mkdir(hers.c_str(), 0777) == 0 && ::chmod(hers.c_str(), 0777) == 0 &&
                       ::symlink(rootsFolder.c_str(), link.c_str()) == 0
                   ? 0
                   : 1;
    }),
              0);
    ChildProcess swapper = other.Start([&] {
        while (::access(stop.c_str(), F_OK) != 0) {
            (void)::renameat2(AT_FDCWD, link.c_str(), AT_FDCWD, hers.c_str(), RENAME_EXCHANGE);
        }
    });
    ASSERT_TRUE(swapper.Started());
    int converted = 0;
    for (int i = 0; i < 3000; ++i) {
        converted += ConvertTo(hers + "/out-" + std::to_string(i) + ".txt") == 0 ? 1 : 0;
    }
    WriteFile(stop, "");
    swapper.Wait();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(rootsFolder),
                            std::filesystem::directory_iterator()),
              0);
    std::cout << "[ raced    ] " << converted << " of 3000 conversions found her folder\n";
}

// Root replacing a private output of the user's, in the user's folder: the user can still read
// it, and the folder holds nothing else.
TEST_F(SharedFolder, RootReplacingAUsersPrivateOutputLeavesItTheUsers) {
    REQUIRE_OTHER_USER(other);
    const std::string expected = ExpectedOutput();
    const std::string folder = work.File("users-private");
    std::filesystem::create_directory(folder);
    other.Own(folder);
    ::chmod(folder.c_str(), 0700);
    const std::string theirs = folder + "/out.txt";
    WriteFile(theirs, "former");
    other.Own(theirs);
    ::chmod(theirs.c_str(), 0600);
    EXPECT_EQ(ConvertTo(theirs), 0) << trace.Lines().back();
    EXPECT_EQ(StatOf(theirs).uid, other.Uid());
    EXPECT_EQ(StatOf(theirs).mode & 07777, 0600u);
    EXPECT_EQ(other.Run([&] { return ReadFile(theirs) == expected ? 0 : 1; }), 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
}

// The other user flips the name between a file and a link to the victim as fast as it can,
// while root converts into it: whatever each conversion meets, the victim never changes.
TEST_F(SharedFolder, ANameFlippedBetweenAFileAndALinkNeverChangesTheVictim) {
    REQUIRE_OTHER_USER(other);
    const std::string stop = work.File("stop");
    ChildProcess flipper = other.Start([&] {
        const std::string file = shared + "/flip-file";
        const std::string link = shared + "/flip-link";
        while (::access(stop.c_str(), F_OK) != 0) {
            FILE *made = std::fopen(file.c_str(), "w");
            if (made != nullptr) {
                std::fclose(made);
            }
            (void)::rename(file.c_str(), target.c_str());
            (void)::symlink(victim.c_str(), link.c_str());
            (void)::rename(link.c_str(), target.c_str());
        }
    });
    ASSERT_TRUE(flipper.Started());
    int converted = 0;
    for (int i = 0; i < 2000; ++i) {
        converted += ConvertTo(target) == 0 ? 1 : 0;
        // Root's own output, when the name was free for a moment, makes way for the flipper.
        struct stat status {};
        if (::lstat(target.c_str(), &status) == 0 && status.st_uid == 0) {
            ::unlink(target.c_str());
        }
    }
    WriteFile(stop, "");
    flipper.Wait();
    EXPECT_EQ(ReadFile(victim), "root's secret");
    EXPECT_EQ(StatOf(victim).uid, 0u);
    std::cout << "[ raced    ] " << converted << " of 2000 conversions found the name free\n";
}

// An unprivileged user cannot link a file by its descriptor: its new outputs, one after
// another in one process, and an output that replaces its former one are whole and private to
// nobody but the user, and nothing else is left in the folder.
TEST_F(SharedFolder, AnUnprivilegedUsersNewAndReplacedOutputsAreWhole) {
    REQUIRE_OTHER_USER(other);
    const std::string expected = ExpectedOutput();
    const std::string folder = work.File("users-outputs");
    std::filesystem::create_directory(folder);
    other.Own(folder);
    other.Own(tempFolder);
    other.Own(input);
    const std::vector<std::string> outputs = {folder + "/first.txt", folder + "/second.txt",
                                              folder + "/third.txt"};
    EXPECT_EQ(other.Run([&] {
        for (const std::string &output : outputs) {
            if (ConvertTo(output) != 0) {
                return 1;
            }
        }
        return ConvertTo(outputs.front());
    }),
              0);
    for (const std::string &output : outputs) {
        EXPECT_EQ(ReadFile(output), expected) << output;
        EXPECT_EQ(StatOf(output).uid, other.Uid()) << output;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              3);
}

// A former output of its own that the user made read-only: refused, as an open for writing
// refuses it, and left as it was.
TEST_F(SharedFolder, AReadOnlyOutputOfAnUnprivilegedUserIs404AndStays) {
    REQUIRE_OTHER_USER(other);
    const std::string folder = work.File("users-folder");
    std::filesystem::create_directory(folder);
    other.Own(folder);
    const std::string readOnly = folder + "/out.txt";
    WriteFile(readOnly, "former");
    other.Own(readOnly);
    ::chmod(readOnly.c_str(), 0444);
    other.Own(tempFolder);
    other.Own(input);
    const int result = other.Run([&] { return ConvertTo(readOnly); });
    EXPECT_EQ(result, 404);
    EXPECT_EQ(ReadFile(readOnly), "former");
    EXPECT_EQ(StatOf(readOnly).mode & 07777, 0444u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
}

// The user may write the output but not make files in its folder: the output is written in
// place, as a truncating open writes it.
TEST_F(SharedFolder, AWritableOutputInAFolderTheUserCannotWriteIsWrittenInPlace) {
    REQUIRE_OTHER_USER(other);
    const std::string expected = ExpectedOutput();
    const std::string folder = work.File("roots-folder");
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), 0755);
    const std::string writable = folder + "/out.txt";
    WriteFile(writable, "a longer former output than the new one is, so that truncation shows" +
                            std::string(expected.size(), 'x'));
    other.Own(writable);
    other.Own(tempFolder);
    other.Own(input);
    EXPECT_EQ(other.Run([&] { return ConvertTo(writable); }), 0);
    EXPECT_EQ(ReadFile(writable), expected);
    EXPECT_EQ(StatOf(writable).uid, other.Uid());
}

TEST_F(SharedFolder, ABindMountedFileIsWrittenInPlace) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may mount";
    }
    const std::string expected = ExpectedOutput();
    const std::string source = work.File("mounted-source");
    const std::string mountPoint = work.File("mounted-file");
    WriteFile(source, "former");
    WriteFile(mountPoint, "");
    if (::mount(source.c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "cannot bind-mount here";
    }
    const int result = ConvertTo(mountPoint);
    const std::string content = ReadFile(mountPoint);
    ::umount(mountPoint.c_str());
    EXPECT_EQ(result, 0) << trace.Lines().back();
    EXPECT_EQ(content, expected);
    EXPECT_EQ(ReadFile(source), expected);
}

// The longest path the system takes (4,095 bytes and its zero): made, then replaced, since the
// temporary name beside it is short and taken relative to its folder.
TEST_F(SharedFolder, AnOutputPathOf4095BytesIsMadeAndReplaced) {
    std::string folder = work.Path();
    while (4095 - folder.size() - 1 > 255) {
        folder += "/" + std::string(200, 'd');
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0) << folder.size();
    }
    const std::string longest = folder + "/" + std::string(4095 - folder.size() - 1, 'n');
    ASSERT_EQ(longest.size(), 4095u);
    ASSERT_LE(longest.size() - folder.size() - 1, 255u);
    const std::string expected = ExpectedOutput();
    EXPECT_EQ(ConvertTo(longest), 0) << trace.Lines().back();
    EXPECT_EQ(ConvertTo(longest), 0) << trace.Lines().back();
    EXPECT_EQ(ReadFile(longest), expected);
    // A failure at such a path still ends in its reason.
    const std::string missing = folder + "/absent/" + std::string(10, 'n');
    EXPECT_EQ(ConvertTo(missing), 404);
    const std::string last = trace.Lines().back();
    EXPECT_LT(last.size(), 1024u);
    EXPECT_NE(last.find("No such file or directory"), std::string::npos) << last;
}

}  // namespace
}  // namespace vizizovive::testing

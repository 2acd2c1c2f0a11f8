// How the output takes the place of what was at its path: what a former file keeps (its
// permissions, owner, the links that lead to it), what is written into rather than replaced
// (devices, pipes), how long a name may be, and that nothing is left beside it.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

#include "platform/test_seams.h"
#include "platform/workspace.h"
#include "tests/conversion/conversion_fixture.h"

namespace vizizovive::testing {
namespace {

#ifdef _WIN32
constexpr char PATH_SEPARATOR[] = "\\";
#else
constexpr char PATH_SEPARATOR[] = "/";
#endif

class OutputReplacement : public ConversionTest {
  protected:
    OutputReplacement() { WriteFile(input, SealRecord().InputText()); }

    int ConvertTo(const std::string &path) {
        return KTConverToBStyleMergeData(input.c_str(), path.c_str());
    }

    // What a conversion writes to a plain new file.
    std::string ExpectedOutput() {
        const std::string plain = work.File("plain-output");
        EXPECT_EQ(ConvertTo(plain), 0);
        const std::string bytes = ReadFile(plain);
        RemoveFile(plain);
        return bytes;
    }

    // The names in the scratch folder besides input.txt and tmp.
    std::vector<std::string> OtherNames() const {
        std::vector<std::string> names;
        for (const std::string &name : work.Names()) {
            if (name != "input.txt" && name != "tmp") {
                names.push_back(name);
            }
        }
        return names;
    }
};

TEST_F(OutputReplacement, AMissingFolderIs404NamingTheHostsPathAndNoOtherName) {
    const std::string target = work.File("absent") + PATH_SEPARATOR + "out.txt";
    EXPECT_EQ(ConvertTo(target), 404);
    const std::string last = trace.Lines().back();
    EXPECT_NE(last.find("\"" + target + "\""), std::string::npos) << last;
    EXPECT_EQ(last.find(".tmp"), std::string::npos) << last;
    EXPECT_TRUE(OtherNames().empty());
}

TEST_F(OutputReplacement, NothingButTheOutputIsLeftBesideIt) {
    WriteFile(output, "former output");
    EXPECT_EQ(Convert(), 0);
    EXPECT_EQ(OtherNames(), std::vector<std::string>{"output.txt"});
}

#ifndef _WIN32
// A process killed while its output took the former one's place leaves the staged file, a
// whole output, under a name that carries the process's identity: the next process that
// replaces an output in that folder removes it. A living process's staged file, another user's,
// a link and a name of another form stay.
TEST_F(OutputReplacement, StagedFilesOfEndedProcessesGoWithTheNextReplacement) {
    ChildProcess living([] {
        ::pause();
        return 0;
    });
    ASSERT_TRUE(living.Started());
    const std::string own = platform::OwnProcessIdentity();
    const std::string digits(16, 'c');
    const std::string stale = ".vzv-" + std::to_string(living.Id()) + "-1-" + digits + ".tmp";
    const std::string running = ".vzv-" + own + "-" + digits + ".tmp";
    const std::string others = ".vzv-" + std::to_string(living.Id()) + "-2-" + digits + ".tmp";
    const std::string link = ".vzv-" + std::to_string(living.Id()) + "-3-" + digits + ".tmp";
    const std::string otherForm = ".vzv" + digits + ".tmp";
    for (const std::string &name : {stale, running, others, otherForm}) {
        WriteFile(work.File(name), "a whole output");
    }
    ASSERT_EQ(::symlink("output.txt", work.File(link).c_str()), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(work.File(others).c_str(), 4321, 4321), 0);
    }
    WriteFile(output, "former output");
    // A process of its own: a process looks through a folder once.
    EXPECT_EQ(ChildProcess([&] { return Convert(); }).Wait(), 0);
    EXPECT_FALSE(FileExists(work.File(stale)));
    for (const std::string &name : {running, link, otherForm}) {
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(work.File(name))))
            << name;
    }
    EXPECT_EQ(FileExists(work.File(others)), ::geteuid() == 0);
}
#endif

#ifdef _WIN32
// A read-only former output refuses the truncating open a host would make: 404, and the file
// stays as it was, read-only.
TEST_F(OutputReplacement, AReadOnlyFormerOutputIs404AndStaysReadOnly) {
    WriteFile(output, "former output");
    ASSERT_TRUE(SetFileAttributesA(output.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(Convert(), 404);
    EXPECT_NE(trace.Lines().back().find(output), std::string::npos) << trace.Lines().back();
    EXPECT_EQ(ReadFile(output), "former output");
    const DWORD attributes = GetFileAttributesA(output.c_str());
    EXPECT_NE(attributes & FILE_ATTRIBUTE_READONLY, 0u);
    SetFileAttributesA(output.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(OtherNames(), std::vector<std::string>{"output.txt"});
}
#else
mode_t ModeOf(const std::string &path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode;
}

// A name of the file system's longest: the short temporary name beside it still fits.
TEST_F(OutputReplacement, AnOutputNameOf255BytesConverts) {
    const std::string longest = work.File(std::string(255, 'n'));
    EXPECT_EQ(ConvertTo(longest), 0) << trace.Lines().back();
    WriteFile(longest, "former");
    EXPECT_EQ(ConvertTo(longest), 0) << trace.Lines().back();
    EXPECT_EQ(OtherNames().size(), 1u);
}

// Another writer makes the output while the conversion writes its new, still unnamed file: the
// name is then taken, and the conversion replaces that file whole, as it replaces any former
// output.
std::string raceTarget;
bool raceDone = false;
bool MakeTheOutputMeanwhile(platform::FileOperation operation, const char *path) {
    if (!raceDone && operation == platform::FileOperation::Write && raceTarget == path) {
        raceDone = true;
        WriteFile(raceTarget, "another writer's file");
    }
    return false;
}

TEST_F(OutputReplacement, ANewOutputWhoseNameIsTakenMeanwhileReplacesWhatTookIt) {
    const std::string expected = ExpectedOutput();
    raceTarget = output;
    raceDone = false;
    platform::SetFileFaultHook(MakeTheOutputMeanwhile);
    const int result = Convert();
    platform::SetFileFaultHook(nullptr);
    ASSERT_TRUE(raceDone) << "the new output was not written under the host's name";
    EXPECT_EQ(result, 0) << trace.Lines().back();
    EXPECT_EQ(ReadFile(output), expected);
    EXPECT_EQ(OtherNames(), std::vector<std::string>{"output.txt"});
}

#ifndef _WIN32
// The path's folder is a link that another writer points at a folder on another file system
// while the output is written: the folder is opened once, so the output replaces the file in
// the folder the path named when the conversion began, and the folder the link leads to now
// keeps its file; nothing is left beside either.
std::string movedOutput, movedLink, movedTo;
bool folderMoved = false;
bool MoveTheFolderMeanwhile(platform::FileOperation operation, const char *path) {
    if (!folderMoved && operation == platform::FileOperation::Rename && movedOutput == path) {
        folderMoved = true;
        ::unlink(movedLink.c_str());
        EXPECT_EQ(::symlink(movedTo.c_str(), movedLink.c_str()), 0);
    }
    return false;
}

TEST_F(OutputReplacement, AFolderMovedMeanwhileTakesNothingOfTheOutput) {
    struct stat here {
    }, memory{};
    if (::stat(work.Path().c_str(), &here) != 0 || ::stat("/dev/shm", &memory) != 0 ||
        here.st_dev == memory.st_dev) {
        GTEST_SKIP() << "no second file system at /dev/shm";
    }
    std::string other = "/dev/shm/vzv-test-XXXXXX";
    ASSERT_NE(::mkdtemp(&other[0]), nullptr);
    struct Removal {
        const std::string &folder;
        ~Removal() { std::filesystem::remove_all(folder); }
    } removal{other};
    const std::string expected = ExpectedOutput();
    const std::string first = work.File("first");
    std::filesystem::create_directory(first);
    WriteFile(first + "/out.txt", "former, first folder");
    WriteFile(other + "/out.txt", "former, other folder");
    movedLink = work.File("folder");
    ASSERT_EQ(::symlink(first.c_str(), movedLink.c_str()), 0);
    movedOutput = movedLink + "/out.txt";
    movedTo = other;
    folderMoved = false;
    platform::SetFileFaultHook(MoveTheFolderMeanwhile);
    const int result = ConvertTo(movedOutput);
    platform::SetFileFaultHook(nullptr);
    EXPECT_TRUE(folderMoved);
    EXPECT_EQ(result, 0) << trace.Lines().back();
    EXPECT_EQ(ReadFile(first + "/out.txt"), expected);
    EXPECT_EQ(ReadFile(other + "/out.txt"), "former, other folder");
    for (const std::string &folder : {first, other}) {
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                                std::filesystem::directory_iterator()),
                  1)
            << folder;
    }
}
#endif

TEST_F(OutputReplacement, AFormerOutputKeepsItsPermissionBits) {
    for (mode_t mode : {0640, 0600, 0604, 0444, 0755}) {
        WriteFile(output, "former output");
        ASSERT_EQ(::chmod(output.c_str(), mode), 0);
        EXPECT_EQ(Convert(), 0);
        EXPECT_EQ(ModeOf(output) & 07777, mode) << std::oct << mode;
    }
}

TEST_F(OutputReplacement, ANewOutputGetsWhatTheUmaskAllows) {
    const mode_t former = ::umask(027);
    EXPECT_EQ(Convert(), 0);
    ::umask(former);
    EXPECT_EQ(ModeOf(output) & 07777, 0640u);
}

// Root replacing another user's output leaves it that user's, with its group, as a write in
// place would, so that the owner can still read a private output; no set-ID bit is copied.
TEST_F(OutputReplacement, AFormerOutputKeepsItsOwnerAndGroupButNoSetIdBit) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file to another user";
    }
    WriteFile(output, "former output");
    ASSERT_EQ(::chown(output.c_str(), 4321, 8765), 0);
    ASSERT_EQ(::chmod(output.c_str(), 04666), 0);
    EXPECT_EQ(Convert(), 0);
    struct stat status {};
    ASSERT_EQ(::stat(output.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 8765u);
    EXPECT_EQ(status.st_mode & 07777, 0666u) << "the set-user-ID bit is not copied";
}

struct LinkCase {
    const char *name;
    std::vector<std::pair<std::string, std::string> > links;  // link name, link text
    std::string finalTarget;                                  // where the content lands
    bool targetExists;
};

class OutputThroughLinks : public OutputReplacement,
                           public ::testing::WithParamInterface<LinkCase> {};

// The links stay as they were and the file they lead to holds the new output; a dangling link
// gets the file it names.
TEST_P(OutputThroughLinks, StayLinksAndTheirTargetHoldsTheOutput) {
    const LinkCase &c = GetParam();
    const std::string expected = ExpectedOutput();
    std::filesystem::create_directory(work.File("sub"));
    if (c.targetExists) {
        WriteFile(work.File(c.finalTarget), "former output");
        ASSERT_EQ(::chmod(work.File(c.finalTarget).c_str(), 0640), 0);
    }
    for (const auto &[link, text] : c.links) {
        ASSERT_EQ(::symlink(text.c_str(), work.File(link).c_str()), 0) << link;
    }
    const std::string outputPath = work.File(c.links.front().first);
    EXPECT_EQ(ConvertTo(outputPath), 0) << trace.Lines().back();
    for (const auto &[link, text] : c.links) {
        EXPECT_TRUE(S_ISLNK(ModeOf(work.File(link)))) << link;
        EXPECT_EQ(std::filesystem::read_symlink(work.File(link)).string(), text);
    }
    EXPECT_EQ(ReadFile(work.File(c.finalTarget)), expected);
    if (c.targetExists) {
        EXPECT_EQ(ModeOf(work.File(c.finalTarget)) & 07777, 0640u);
    }
    EXPECT_TRUE(LeftoverImageFiles(tempFolder).empty());
    std::set<std::string> expectedNames = {"input.txt", c.finalTarget};
    for (const auto &link : c.links) {
        expectedNames.insert(link.first);
    }
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(work.Path())) {
        if (!entry.is_directory() || entry.is_symlink()) {
            names.insert(entry.path().lexically_relative(work.Path()).string());
        }
    }
    EXPECT_EQ(names, expectedNames);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutputThroughLinks,
    ::testing::Values(LinkCase{"Relative", {{"link", "real.txt"}}, "real.txt", true},
                      LinkCase{"IntoAFolder", {{"link", "sub/real.txt"}}, "sub/real.txt", true},
                      LinkCase{"AChain",
                               {{"link", "sub/middle"}, {"sub/middle", "../real.txt"}},
                               "real.txt",
                               true},
                      LinkCase{"Dangling", {{"link", "new.txt"}}, "new.txt", false}),
    [](const auto &info) { return info.param.name; });

TEST_F(OutputReplacement, AnAbsoluteLinkLeadsToItsTarget) {
    const std::string expected = ExpectedOutput();
    const std::string real = work.File("real.txt");
    WriteFile(real, "former output");
    ASSERT_EQ(::symlink(real.c_str(), output.c_str()), 0);
    EXPECT_EQ(Convert(), 0);
    EXPECT_TRUE(S_ISLNK(ModeOf(output)));
    EXPECT_EQ(ReadFile(real), expected);
}

TEST_F(OutputReplacement, ALoopOfLinksIs404NamingTheHostsPath) {
    ASSERT_EQ(::symlink("loop-b", work.File("loop-a").c_str()), 0);
    ASSERT_EQ(::symlink("loop-a", work.File("loop-b").c_str()), 0);
    EXPECT_EQ(ConvertTo(work.File("loop-a")), 404);
    EXPECT_NE(trace.Lines().back().find("\"" + work.File("loop-a") + "\""), std::string::npos);
    EXPECT_EQ(OtherNames().size(), 2u);
}

// A hard link to the former output is its own name for the former file: the new output gets
// a file of its own, and the other name keeps the former content.
TEST_F(OutputReplacement, AHardLinkToTheFormerOutputKeepsTheFormerContent) {
    WriteFile(output, "former output");
    ASSERT_EQ(::link(output.c_str(), work.File("other-name").c_str()), 0);
    EXPECT_EQ(Convert(), 0);
    EXPECT_EQ(ReadFile(work.File("other-name")), "former output");
    EXPECT_NE(ReadFile(output), "former output");
}

// A copy of /dev/null: written into, and still the device afterwards.
TEST_F(OutputReplacement, ADeviceNodeIsWrittenIntoAndStaysADevice) {
    const std::string device = work.File("null-device");
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    }
    EXPECT_EQ(ConvertTo(device), 0) << trace.Lines().back();
    EXPECT_TRUE(S_ISCHR(ModeOf(device)));
    EXPECT_EQ(OtherNames().size(), 1u);
}

// A pipe at the output path gets the output's bytes, as a reader on the other end sees them.
TEST_F(OutputReplacement, AFifoIsWrittenIntoAndStaysAFifo) {
    const std::string expected = ExpectedOutput();
    const std::string fifo = work.File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] {
        const int descriptor = ::open(fifo.c_str(), O_RDONLY);
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(descriptor, buffer, sizeof buffer)) > 0) {
            received.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(descriptor);
    });
    EXPECT_EQ(ConvertTo(fifo), 0) << trace.Lines().back();
    reader.join();
    EXPECT_EQ(received, expected);
    EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
    EXPECT_EQ(OtherNames().size(), 1u);
}

// The same through a link, as /dev/stdout leads to the process's standard output.
TEST_F(OutputReplacement, ALinkToADeviceStaysALinkToTheDevice) {
    const std::string link = work.File("stdout-like");
    ASSERT_EQ(::symlink("/dev/null", link.c_str()), 0);
    EXPECT_EQ(ConvertTo(link), 0) << trace.Lines().back();
    EXPECT_TRUE(S_ISLNK(ModeOf(link)));
    EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null")));
}
#endif

}  // namespace
}  // namespace vizizovive::testing

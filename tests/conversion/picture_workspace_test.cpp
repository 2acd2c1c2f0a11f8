// Where the seal picture lies while it is re-saved: in the process's private workspace, a
// folder of each running conversion's own, out of reach of other users, and gone with the
// process, even when the process was killed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "platform/error.h"
#include "platform/workspace.h"
#include "tests/conversion/conversion_fixture.h"

namespace vizizovive::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Workspaces(const std::string &folder) {
    std::vector<std::string> found;
    for (const auto &entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(platform::WORKSPACE_PREFIX, 0) == 0 && entry.is_directory() &&
            !entry.is_symlink()) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

unsigned ModeOf(const std::string &path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

std::mutex seenLock;
std::set<std::string> seenFolders;

// Holds the picture a moment, so that conversions on several threads overlap.
int HW_CALL RecordTheFolderSlowly(const char *source, const char *) {
    {
        std::lock_guard<std::mutex> guard(seenLock);
        seenFolders.insert(fs::path(source).parent_path().string());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return 0;
}

TEST_F(ConversionTest, ConversionsAtOnceHaveFoldersOfTheirOwnInOnePrivateWorkspace) {
    const std::string text = SealRecord().InputText();
    seenFolders.clear();
    platform::SetGifResaver(RecordTheFolderSlowly);
    constexpr int THREADS = 6;
    std::vector<std::thread> threads;
    std::vector<int> results(THREADS, -1);
    for (int t = 0; t < THREADS; ++t) {
        // Each its own input: an input is opened without sharing.
        const std::string in = work.File("in" + std::to_string(t));
        WriteFile(in, text);
        threads.emplace_back([&, t, in] {
            const std::string out = work.File("out" + std::to_string(t));
            for (int i = 0; i < 3; ++i) {
                results[static_cast<std::size_t>(t)] =
                    KTConverToBStyleMergeData(in.c_str(), out.c_str());
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(results, std::vector<int>(THREADS, 0));
    const std::vector<std::string> workspaces = Workspaces(tempFolder);
    ASSERT_EQ(workspaces.size(), 1u);
    EXPECT_EQ(ModeOf(workspaces[0]), 0700u);
    EXPECT_GE(seenFolders.size(), 2u) << "conversions at once share a folder";
    EXPECT_LE(seenFolders.size(), static_cast<std::size_t>(THREADS));
    for (const std::string &folder : seenFolders) {
        EXPECT_EQ(fs::path(folder).parent_path().string(), workspaces[0]);
    }
    EXPECT_TRUE(LeftoverImageFiles(tempFolder).empty());
}

// A cleaner of old temporary files may remove a conversion's folder and leave the workspace,
// or remove the whole workspace, between two conversions of a long-running host.
TEST_F(ConversionTest, AFolderOrWorkspaceRemovedFromOutsideIsMadeAnew) {
    WriteFile(input, SealRecord().InputText());
    ASSERT_EQ(Convert(), 0);
    const std::string expected = ReadFile(output);
    std::vector<std::string> workspaces = Workspaces(tempFolder);
    ASSERT_EQ(workspaces.size(), 1u);
    for (const auto &entry : fs::directory_iterator(workspaces[0])) {
        fs::remove_all(entry.path());
    }
    EXPECT_EQ(Convert(), 0) << "the conversion's folder removed";
    EXPECT_EQ(ReadFile(output), expected);
    fs::remove_all(workspaces[0]);
    EXPECT_EQ(Convert(), 0) << "the workspace removed";
    EXPECT_EQ(ReadFile(output), expected);
    workspaces = Workspaces(tempFolder);
    ASSERT_EQ(workspaces.size(), 1u);
    EXPECT_EQ(ModeOf(workspaces[0]), 0700u);
    EXPECT_TRUE(LeftoverImageFiles(tempFolder).empty());
}

#ifndef _WIN32
// The descriptors of this process that refer to something in a workspace.
std::vector<int> WorkspaceDescriptors() {
    std::vector<int> found;
    for (const auto &entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        const std::string target = fs::read_symlink(entry.path(), ignored).string();
        if (target.find(platform::WORKSPACE_PREFIX) != std::string::npos) {
            found.push_back(std::stoi(entry.path().filename().string()));
        }
    }
    return found;
}

// What the re-saver sees: its picture at the path it is given, and nothing in the host's folder.
std::string hostFolderWatched;
bool pictureWhereGiven = false;
bool hostFolderEmpty = false;
int HW_CALL LookAtThePictureAndTheHostsFolder(const char *source, const char *) {
    pictureWhereGiven = fs::exists(source);
    hostFolderEmpty = fs::is_empty(hostFolderWatched);
    return 0;
}

// A host may close every descriptor it did not open itself (a daemon does), and may then get
// the same numbers for folders of its own: no picture ever goes into them.
TEST_F(ConversionTest, ADescriptorTheHostClosedAndReusedIsNeverWrittenThrough) {
    WriteFile(input, SealRecord().InputText());
    ASSERT_EQ(Convert(), 0);
    const std::string expected = ReadFile(output);
    const std::vector<int> held = WorkspaceDescriptors();
    ASSERT_FALSE(held.empty()) << "the conversion's folder is held open between conversions";
    const std::string hostFolder = work.File("host-folder");
    fs::create_directory(hostFolder);
    const int own = ::open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(own, 0);
    for (int number : held) {
        ASSERT_EQ(::dup2(own, number), number);  // closes the library's, and takes its number
    }
    hostFolderWatched = hostFolder;
    platform::SetGifResaver(LookAtThePictureAndTheHostsFolder);
    EXPECT_EQ(Convert(), 0);
    EXPECT_EQ(ReadFile(output), expected);
    EXPECT_TRUE(pictureWhereGiven) << "the re-saver did not find the picture at its path";
    EXPECT_TRUE(hostFolderEmpty) << "a picture went into the host's folder";
    EXPECT_TRUE(fs::is_empty(hostFolder));
    EXPECT_TRUE(LeftoverImageFiles(tempFolder).empty());
    for (int number : held) {
        EXPECT_NE(::fcntl(number, F_GETFD), -1) << "the host's descriptor was closed";
        ::close(number);
    }
    ::close(own);
}
#endif

// The sanitizers' own checks (UndefinedBehaviorSanitizer's test of an object's memory, when a
// polymorphic object is destroyed or caught) need a pipe: a process that has used up its
// descriptors cannot run under them, so the tests of such processes run in the other builds.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SKIP_WITHOUT_DESCRIPTORS_UNDER_SANITIZERS() \
    GTEST_SKIP() << "a process without descriptors cannot run the sanitizers' checks"
#else
#define SKIP_WITHOUT_DESCRIPTORS_UNDER_SANITIZERS() \
    do {                                            \
    } while (false)
#endif

// Tells the parent through a pipe that the picture is written, then waits to be killed.
int signalWhenPictureWritten = -1;
int HW_CALL SignalAndWait(const char *, const char *) {
    const char ready = 1;
    (void)!::write(signalWhenPictureWritten, &ready, 1);
    ::pause();
    return 0;
}

class WorkspaceOfKilledProcesses : public ConversionTest {
  protected:
    WorkspaceOfKilledProcesses() { WriteFile(input, SealRecord().InputText()); }

    // A child that stops inside a conversion, with its picture written, until it is killed.
    ChildProcess StartStuckConversion() {
        int channel[2];
        EXPECT_EQ(::pipe(channel), 0);
        ChildProcess child([&] {
            ::close(channel[0]);
            signalWhenPictureWritten = channel[1];
            platform::SetGifResaver(SignalAndWait);
            return Convert() == 0 ? 0 : 1;
        });
        ::close(channel[1]);
        char ready = 0;
        EXPECT_EQ(::read(channel[0], &ready, 1), 1);
        ::close(channel[0]);
        return child;
    }

    // One conversion in a new process that ends normally.
    int ConvertInANewProcess() {
        return ChildProcess([&] { return Convert() == 0 ? 0 : 1; },
                            ChildProcess::Ending::AsAProgram)
            .Wait();
    }
};

TEST_F(WorkspaceOfKilledProcesses, AreRemovedWithTheirPicturesByTheNextProcess) {
    // Each new process removes what the one killed before it left, so one is left at a time.
    for (int i = 0; i < 30; ++i) {
        StartStuckConversion().Kill();
        ASSERT_EQ(Workspaces(tempFolder).size(), 1u);
        ASSERT_EQ(LeftoverImageFiles(tempFolder).size(), 1u) << "a kill leaves its picture";
    }
    ChildProcess living = StartStuckConversion();
    ASSERT_EQ(Workspaces(tempFolder).size(), 1u);
    StartStuckConversion().Kill();
    ASSERT_EQ(Workspaces(tempFolder).size(), 2u);

    EXPECT_EQ(ConvertInANewProcess(), 0);

    // The process that still runs keeps its workspace and picture; the new process took its
    // own when it ended.
    const std::vector<std::string> left = Workspaces(tempFolder);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0].find("-" + std::to_string(living.Id()) + "-"), std::string::npos) << left[0];
    EXPECT_EQ(LeftoverImageFiles(tempFolder).size(), 1u);
    living.Kill();
    EXPECT_EQ(ConvertInANewProcess(), 0);
    EXPECT_TRUE(Workspaces(tempFolder).empty());
    EXPECT_TRUE(LeftoverImageFiles(tempFolder).empty());
}

// A process that has no descriptor left when it exits (a host at its limit) still takes its
// workspace with it.
TEST_F(WorkspaceOfKilledProcesses, GoWithAProcessThatExitsWithNoDescriptorLeft) {
    SKIP_WITHOUT_DESCRIPTORS_UNDER_SANITIZERS();
    const int status = ChildProcess(
                           [&] {
                               if (Convert() != 0) {
                                   return 1;
                               }
                               while (::open("/dev/null", O_RDONLY) >= 0) {
                               }
                               return errno == EMFILE ? 0 : 2;
                           },
                           ChildProcess::Ending::AsAProgram)
                           .Wait();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(Workspaces(tempFolder).empty());
}

// A process that has no descriptor to read its own start time with makes no workspace named
// with start time 0, which other processes would take for a dead process's: it fails instead.
TEST_F(WorkspaceOfKilledProcesses, AreNeverNamedWithoutTheProcesssStartTime) {
    SKIP_WITHOUT_DESCRIPTORS_UNDER_SANITIZERS();
    const int status = ChildProcess([] {
                           while (::open("/dev/null", O_RDONLY) >= 0) {
                           }
                           try {
                               (void)platform::workspace_system::ProcessIdentity();
                           } catch (const platform::PlatformError &) {
                               return 0;
                           }
                           return 1;
                       }).Wait();
    EXPECT_EQ(status, 0);
}

// A process id that the system gave again: the process that has it now started at another
// time, so the workspace named with it is a dead process's and goes with its picture.
TEST_F(WorkspaceOfKilledProcesses, OfAProcessIdGivenAgainAreRemovedWithTheirPictures) {
    ChildProcess running([] {
        ::pause();
        return 0;
    });
    ASSERT_TRUE(running.Started());
    const std::string stale = TempFolderPath() + platform::WORKSPACE_PREFIX +
                              std::to_string(running.Id()) + "-1-" + std::string(16, 'b');
    ASSERT_EQ(::mkdir(stale.c_str(), 0700), 0);
    WriteFile(stale + "/picture_PIC", "a dead process's picture");
    EXPECT_EQ(ConvertInANewProcess(), 0);
    EXPECT_FALSE(fs::exists(stale)) << "kept for a living process of another start";
    EXPECT_TRUE(LeftoverImageFiles(tempFolder).empty());
}

// Workspaces of another user are never touched, whether their process runs or not.
TEST_F(WorkspaceOfKilledProcesses, OfAnotherUserAreLeftAlone) {
    OtherUser other;
    REQUIRE_OTHER_USER(other);
    const std::string theirs =
        TempFolderPath() + platform::WORKSPACE_PREFIX + "999999-1-" + std::string(16, 'a');
    ASSERT_EQ(::mkdir(theirs.c_str(), 0700), 0);
    WriteFile(theirs + "/picture_PIC", "theirs");
    other.Own(theirs);
    EXPECT_EQ(ConvertInANewProcess(), 0);
    EXPECT_EQ(ReadFile(theirs + "/picture_PIC"), "theirs");
}

// Another user who shares the temporary folder makes every name it can think of beside what it
// sees there, as fast as it can: the re-save still takes place in every conversion, and the
// comment never reaches the output.
TEST_F(ConversionTest, AnotherUserMakingNamesInTheSharedTemporaryFolderCannotStopTheResave) {
    OtherUser other;
    REQUIRE_OTHER_USER(other);
    const std::string shared = work.File("shared-tmp");
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    ::chmod(work.Path().c_str(), 0711);
    TempFolderScope sharedTemporary(shared + "/");
    const std::string stop = work.File("stop");
    const pid_t converter = ::getpid();
    ChildProcess squatter = other.Start([&] {
        while (::access(stop.c_str(), F_OK) != 0) {
            std::error_code ignored;
            for (const auto &entry : fs::recursive_directory_iterator(
                     shared, fs::directory_options::skip_permission_denied, ignored)) {
                const std::string seen = entry.path().string();
                for (int counter = 0; counter < 4; ++counter) {
                    const std::string name =
                        seen + ".~hw" + std::to_string(converter) + "-" + std::to_string(counter);
                    FILE *made = std::fopen(name.c_str(), "wx");
                    if (made != nullptr) {
                        std::fclose(made);
                    }
                }
            }
        }
    });
    ASSERT_TRUE(squatter.Started());
    SealRecord record;
    record.image = GifWithHiddenComment("the hidden comment");
    int clean = 0;
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (ConvertRecord(record) == 0 &&
            SealDataOf(OutputElements()).find("hidden comment") == std::string::npos) {
            ++clean;
        }
    }
    WriteFile(stop, "");
    squatter.Wait();
    EXPECT_EQ(clean, 10);
    for (const std::string &workspace : Workspaces(shared)) {
        EXPECT_EQ(ModeOf(workspace), 0700u);
    }
}

}  // namespace
}  // namespace vizizovive::testing

#include "platform/posix/staged_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/lock.h"
#include "platform/random.h"
#include "platform/workspace.h"

namespace vizizovive::platform {

namespace {

constexpr char STAGED_PREFIX[] = ".vzv-";
constexpr char STAGED_SUFFIX[] = ".tmp";
constexpr std::size_t STAGED_RANDOM_DIGITS = 16;
// So many folders are remembered as looked through; past that the list starts again (a folder
// is then looked through once more, which costs a listing and nothing else).
constexpr std::size_t SWEPT_FOLDERS_KEPT = 256;

// The folders this process has looked through, by device and inode; a child of fork looks
// through them again, since its parent's staged files may be its own leftovers' kin.
struct SweptFolders {
    Lock lock;
    unsigned long process = 0;
    std::vector<std::pair<dev_t, ino_t>> folders;
};

SweptFolders &TheSweptFolders() {
    static SweptFolders swept;
    return swept;
}

// Made while the library loads, never at first use on a converting thread: see "Process-wide
// objects" in CONTRIBUTING.md.
const bool sweptFoldersMadeAtLoad = (TheSweptFolders(), true);

// True the first time this process asks for the folder.
bool FirstLookThrough(const struct stat &folder) {
    SweptFolders &swept = TheSweptFolders();
    const unsigned long process = workspace_system::CurrentProcessId();
    std::lock_guard<Lock> guard(swept.lock);
    if (swept.process != process || swept.folders.size() >= SWEPT_FOLDERS_KEPT) {
        swept.folders.clear();
        swept.process = process;
    }
    for (const auto &known : swept.folders) {
        if (known.first == folder.st_dev && known.second == folder.st_ino) {
            return false;
        }
    }
    swept.folders.emplace_back(folder.st_dev, folder.st_ino);
    return true;
}

// The process id and start time that a staged name holds; false for any other name.
bool ParseStagedName(const char *name, unsigned long &processId, unsigned long long &startTime) {
    const std::size_t prefix = sizeof STAGED_PREFIX - 1;
    const std::size_t suffix = sizeof STAGED_SUFFIX - 1;
    const std::size_t length = std::strlen(name);
    if (length <= prefix + suffix || std::strncmp(name, STAGED_PREFIX, prefix) != 0 ||
        std::strcmp(name + length - suffix, STAGED_SUFFIX) != 0) {
        return false;
    }
    const char *digits = nullptr;
    return ParseProcessIdentity(name + prefix, processId, startTime, digits) &&
           static_cast<std::size_t>(name + length - suffix - digits) == STAGED_RANDOM_DIGITS;
}

bool IsOwnRegularFile(int folder, const char *name) {
    struct stat status {};
    return ::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
           status.st_uid == ::geteuid();
}

}  // namespace

std::string StagedFileName() {
    return STAGED_PREFIX + OwnProcessIdentity() + "-" + RandomHexDigits(STAGED_RANDOM_DIGITS) +
           STAGED_SUFFIX;
}

void RemoveStaleStagedFiles(int folder) {
    struct stat status {};
    if (::fstat(folder, &status) != 0 || !FirstLookThrough(status)) {
        return;
    }
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (listing == nullptr) {
        if (listed >= 0) {
            ::close(listed);
        }
        return;  // a folder that cannot be listed keeps what it holds
    }
    const std::string own = OwnProcessIdentity() + "-";
    while (const dirent *entry = ::readdir(listing)) {
        unsigned long processId = 0;
        unsigned long long startTime = 0;
        if (ParseStagedName(entry->d_name, processId, startTime) &&
            std::strncmp(entry->d_name + sizeof STAGED_PREFIX - 1, own.c_str(), own.size()) != 0 &&
            IsOwnRegularFile(folder, entry->d_name) &&
            !workspace_system::ProcessRuns(processId, startTime)) {
            (void)::unlinkat(folder, entry->d_name, 0);  // what cannot go stays
        }
    }
    ::closedir(listing);
}

}  // namespace vizizovive::platform

#include "platform/workspace.h"

#include "platform/error.h"

#include <dirent.h>
#include <pthread.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vizizovive::platform::workspace_system {

namespace {

// Folders in a workspace lie this deep at most (the workspace, a conversion's folder); a
// deeper tree is not the library's and is left alone.
constexpr int WORKSPACE_TREE_DEPTH = 4;

// The start time of a process in clock ticks after boot, field 22 of /proc/<id>/stat; false
// where there is no such process or no /proc, with why the file could not be opened in
// openError (taken at once: freeing the path may change errno).
bool StartTimeOf(const std::string &process, unsigned long long &startTime,
                 int *openError = nullptr) {
    const std::string path = "/proc/" + process + "/stat";
    FILE *file = std::fopen(path.c_str(), "re");
    if (file == nullptr) {
        if (openError != nullptr) {
            *openError = errno;
        }
        return false;
    }
    char text[1024] = {};
    const std::size_t length = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[length] = '\0';
    // The command's name, in parentheses, may hold spaces: the fields are counted after it.
    const char *field = std::strrchr(text, ')');
    for (int number = 2; field != nullptr && number < 22; ++number) {
        field = std::strchr(field + 1, ' ');
    }
    if (field == nullptr) {
        return false;
    }
    char *end = nullptr;
    startTime = std::strtoull(field + 1, &end, 10);
    return end != field + 1;
}

// An empty folder goes without a descriptor of its own, which a process that has none left (at
// exit) cannot open.
void RemoveTreeAt(int parent, const char *name, int depth) {
    if (::unlinkat(parent, name, 0) == 0 || errno != EISDIR ||
        ::unlinkat(parent, name, AT_REMOVEDIR) == 0 || depth == 0) {
        return;
    }
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        return;
    }
    DIR *listing = ::fdopendir(folder);
    if (listing == nullptr) {
        ::close(folder);
        return;
    }
    while (const dirent *entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            RemoveTreeAt(::dirfd(listing), entry->d_name, depth - 1);
        }
    }
    ::closedir(listing);
    (void)::unlinkat(parent, name, AT_REMOVEDIR);  // what cannot go stays
}

}  // namespace

namespace {

// The process's id, asked of the system once: each conversion needs it, and only a child of
// fork gets another, which forgets it at once.
std::atomic<unsigned long> knownProcessId{0};

void ForgetProcessIdInChild() {
    knownProcessId.store(0, std::memory_order_relaxed);
}

// Registered while the library loads; the C library drops the handler when it is unloaded.
const bool processIdForgottenInChildren =
    (::pthread_atfork(nullptr, nullptr, ForgetProcessIdInChild), true);

}  // namespace

unsigned long CurrentProcessId() {
    unsigned long known = knownProcessId.load(std::memory_order_relaxed);
    if (known == 0) {
        known = static_cast<unsigned long>(::getpid());
        knownProcessId.store(known, std::memory_order_relaxed);
    }
    return known;
}

std::string ProcessIdentity() {
    unsigned long long startTime = 0;
    // Without /proc the start time is 0, and a process id alone tells whether it runs. A /proc
    // that cannot be opened for want of descriptors or memory now is no reason to take 0:
    // other processes would read the true start time and take the workspace for a dead one's.
    int openError = 0;
    if (!StartTimeOf("self", startTime, &openError) &&
        (openError == EMFILE || openError == ENFILE || openError == ENOMEM)) {
        throw PlatformError(std::string("Cannot read this process's start time: ") +
                            std::strerror(openError));
    }
    return std::to_string(::getpid()) + "-" + std::to_string(startTime);
}

bool ProcessRuns(unsigned long processId, unsigned long long startTime) {
    unsigned long long actual = 0;
    if (StartTimeOf(std::to_string(processId), actual)) {
        return actual == startTime;
    }
    if (StartTimeOf("self", actual)) {
        return false;  // /proc is there, and the process is not
    }
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

FolderMaking MakePrivateFolder(const std::string &path, SystemReason &reason) {
    if (::mkdir(path.c_str(), S_IRWXU) != 0) {
        reason = ReasonOf(errno);
        return errno == EEXIST ? FolderMaking::NameTaken : FolderMaking::Failed;
    }
    return FolderMaking::Made;
}

bool FolderExists(const std::string &path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::vector<std::string> OwnFoldersStartingWith(const std::string &folder, const char *prefix) {
    std::vector<std::string> names;
    const int descriptor =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return names;
    }
    DIR *listing = ::fdopendir(descriptor);
    if (listing == nullptr) {
        ::close(descriptor);
        return names;
    }
    const std::size_t prefixLength = std::strlen(prefix);
    while (const dirent *entry = ::readdir(listing)) {
        struct stat status {};
        if (std::strncmp(entry->d_name, prefix, prefixLength) == 0 &&
            ::fstatat(descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(listing);
    return names;
}

void RemoveTree(const std::string &path) {
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    RemoveTreeAt(AT_FDCWD, folder.c_str(), WORKSPACE_TREE_DEPTH);
}

char Separator() {
    return '/';
}

}  // namespace vizizovive::platform::workspace_system

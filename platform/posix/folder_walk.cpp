#include "platform/posix/folder_walk.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <deque>

namespace vizizovive::platform {

namespace {

// A part that turns from a folder into a link while it is opened is looked at again; so many
// turns in a row mean something else is wrong.
constexpr int FOLDER_PART_ATTEMPTS = 16;

// Whether users other than the process's may write the folder: its group, everyone, or its
// owner when that is another user.
bool OthersMayWrite(const struct stat &folder) {
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 || folder.st_uid != ::geteuid();
}

// Whether the kernel here refuses links itself on an open; learnt at the first open.
std::atomic<bool> kernelResolvesWithoutLinks{true};

// The whole folder path in one step, through no link at all; -1 with errno ELOOP when a link
// lies on it, ENOSYS where the kernel cannot do it.
int OpenWithoutLinks(int base, const std::string &folderText) {
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    return static_cast<int>(::syscall(SYS_openat2, base, folderText.c_str(), &how, sizeof how));
}

void Replace(int &descriptor, int next) {
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    descriptor = next;
}

// The path's parts in order, before those that are still to come.
void PutPartsFirst(const std::string &path, std::deque<std::string> &parts) {
    std::deque<std::string> found;
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t slash = path.find('/', at);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > at && path.compare(at, end - at, ".") != 0) {
            found.push_back(path.substr(at, end - at));
        }
        at = end + 1;
    }
    parts.insert(parts.begin(), found.begin(), found.end());
}

FolderWalk Failed(int &descriptor, int error) {
    Replace(descriptor, -1);
    FolderWalk walk;
    walk.error = error;
    return walk;
}

// The part by part walk, for a path with links on it or a kernel without openat2.
FolderWalk WalkByParts(int base, const std::string &folderText) {
    const bool fromRoot = folderText.rfind('/', 0) == 0;
    int current = ::openat(fromRoot ? AT_FDCWD : base, fromRoot ? "/" : ".",
                           O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (current < 0) {
        return Failed(current, errno);
    }
    std::deque<std::string> parts;
    PutPartsFirst(folderText, parts);
    int hops = 0;
    int attempts = 0;
    while (!parts.empty()) {
        const std::string part = parts.front();
        struct stat status {};
        if (part != ".." && ::fstatat(current, part.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            return Failed(current, errno);
        }
        if (part != ".." && S_ISLNK(status.st_mode)) {
            struct stat folder {};
            if (::fstat(current, &folder) != 0) {
                return Failed(current, errno);
            }
            if (!MayFollowLink(status, folder)) {
                FolderWalk walk = Failed(current, 0);
                walk.refusedLink = part;
                return walk;
            }
            if (++hops > LINK_HOP_LIMIT) {
                return Failed(current, ELOOP);
            }
            std::string text(static_cast<std::size_t>(status.st_size) + 1, '\0');
            const ssize_t length = ::readlinkat(current, part.c_str(), &text[0], text.size());
            if (length < 0 || static_cast<std::size_t>(length) >= text.size()) {
                // Gone or changed meanwhile: looked at again.
                if (++attempts > FOLDER_PART_ATTEMPTS) {
                    return Failed(current, length < 0 ? errno : ELOOP);
                }
                continue;
            }
            text.resize(static_cast<std::size_t>(length));
            parts.pop_front();
            PutPartsFirst(text, parts);
            if (text.rfind('/', 0) == 0) {
                Replace(current, ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (current < 0) {
                    return Failed(current, errno);
                }
            }
            continue;
        }
        const int next =
            ::openat(current, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            // A folder that became a link meanwhile is judged as a link.
            if ((errno == ENOTDIR || errno == ELOOP) && part != ".." &&
                ++attempts <= FOLDER_PART_ATTEMPTS && S_ISDIR(status.st_mode)) {
                continue;
            }
            return Failed(current, errno);
        }
        Replace(current, next);
        parts.pop_front();
        attempts = 0;
    }
    FolderWalk walk;
    walk.descriptor = current;
    return walk;
}

}  // namespace

// The folder's owner is not trusted for itself: a folder of another user's is one that user
// may fill with links to the process's files.
bool MayFollowLink(const struct stat &link, const struct stat &folder) {
    return !OthersMayWrite(folder) || link.st_uid == ::geteuid() || link.st_uid == 0;
}

FolderWalk OpenFolderOfPath(int base, const std::string &folderText) {
    if (kernelResolvesWithoutLinks.load(std::memory_order_relaxed)) {
        const int descriptor = OpenWithoutLinks(base, folderText);
        if (descriptor >= 0) {
            FolderWalk walk;
            walk.descriptor = descriptor;
            return walk;
        }
        if (errno == ENOSYS || errno == EPERM) {
            // No openat2 here (or a filter forbids it): every path goes part by part.
            kernelResolvesWithoutLinks.store(false, std::memory_order_relaxed);
        } else if (errno != ELOOP && errno != EXDEV && errno != EACCES) {
            // EACCES may be the kernel's own refusal of a link (fs.protected_symlinks), which
            // the walk by parts names; a folder that may not be searched fails there as here.
            FolderWalk walk;
            walk.error = errno;
            return walk;
        }
    }
    return WalkByParts(base, folderText);
}

}  // namespace vizizovive::platform

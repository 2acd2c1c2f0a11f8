#include "platform/file.h"

#include "platform/test_seams.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vizizovive::platform {

namespace {

std::string SystemReason(int error) {
    return std::strerror(error);
}

int OpenFlags(OpenMode mode) {
    switch (mode) {
        case OpenMode::ReadExisting:
        case OpenMode::ReadShared:
            return O_RDONLY;
        case OpenMode::CreateNew:
        case OpenMode::CreateNewPrivate:
            return O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
        case OpenMode::WriteExisting:
            return O_WRONLY | O_TRUNC;
    }
    return O_RDONLY;
}

// Only an existing file opened for reading takes the lock: shared readers and what is written
// in place (a device, a pipe) take none, and a file just made with O_EXCL is this opener's
// alone already.
bool TakesExclusiveLock(OpenMode mode) {
    return mode == OpenMode::ReadExisting;
}

// Refuses a second opener as a file opened without sharing would; the lock goes with the
// descriptor.
bool LockExclusively(int descriptor) {
    while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

}  // namespace

File::~File() {
    if (fileDescriptor >= 0) {
        ::close(fileDescriptor);
    }
}

bool File::IsOpen() const {
    return fileDescriptor >= 0;
}

namespace {

// New files get what the umask allows, private ones only their owner's read and write.
mode_t Permissions(OpenMode mode) {
    constexpr mode_t FILE_MODE_EVERYONE = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
    return mode == OpenMode::CreateNewPrivate ? S_IRUSR | S_IWUSR : FILE_MODE_EVERYONE;
}

}  // namespace

void File::Open(const char *path, OpenMode mode, const char *shownPath) {
    OpenRequest request = BeginOpen(path, mode, shownPath);
    int descriptor = ::open(path, OpenFlags(mode) | O_CLOEXEC, Permissions(mode));
    if (descriptor < 0) {
        const int error = errno;
        throw FileError(request.operation, request.shownName, SystemReason(error),
                        request.creating && error == EEXIST);
    }
    int refusal = 0;
    lengthAtOpen = -1;
    if (!request.creating) {
        struct stat status {};
        if (::fstat(descriptor, &status) == 0) {
            refusal = S_ISDIR(status.st_mode) ? EISDIR : 0;
            lengthAtOpen = S_ISREG(status.st_mode) ? status.st_size : -1;
        }
    }
    if (refusal == 0 && TakesExclusiveLock(mode) && !LockExclusively(descriptor)) {
        refusal = EBUSY;
    }
    if (refusal != 0) {
        ::close(descriptor);
        if (request.creating) {
            ::unlink(path);
        }
        throw FileError(
            request.operation, request.shownName,
            refusal == EBUSY ? "the file is in use by another opener" : SystemReason(refusal));
    }
    fileDescriptor = descriptor;
    shownName.swap(request.shownName);
}

// A regular file's length is known from the open; anything else is asked again.
std::uint64_t File::GetLength() {
    RaiseIfFaultInjected(FileOperation::Length, shownName.c_str(), "");
    if (fileDescriptor >= 0 && lengthAtOpen >= 0) {
        return static_cast<std::uint64_t>(lengthAtOpen);
    }
    struct stat status {};
    if (fileDescriptor < 0 || ::fstat(fileDescriptor, &status) != 0) {
        throw FileError(FileOperation::Length, "",
                        SystemReason(fileDescriptor < 0 ? EBADF : errno));
    }
    return static_cast<std::uint64_t>(status.st_size);
}

std::size_t File::Read(void *buffer, std::size_t count) {
    RaiseIfFaultInjected(FileOperation::Read, shownName.c_str(), "");
    auto *next = static_cast<char *>(buffer);
    std::size_t total = 0;
    while (total < count) {
        ssize_t got = ::read(fileDescriptor, next + total, count - total);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw FileError(FileOperation::Read, "", SystemReason(errno));
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::size_t>(got);
    }
    return total;
}

void File::Write(const void *buffer, std::size_t count) {
    RaiseIfFaultInjected(FileOperation::Write, shownName.c_str(), shownName);
    const auto *next = static_cast<const char *>(buffer);
    std::size_t total = 0;
    while (total < count) {
        ssize_t put = ::write(fileDescriptor, next + total, count - total);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            throw FileError(FileOperation::Write, shownName,
                            SystemReason(put < 0 ? errno : ENOSPC));
        }
        total += static_cast<std::size_t>(put);
    }
}

void File::Close() {
    const int descriptor = fileDescriptor;
    fileDescriptor = -1;
    if (descriptor < 0) {
        return;
    }
    // The descriptor goes whatever happens, an injected failure included.
    const int closed = ::close(descriptor);
    const int error = errno;
    RaiseIfFaultInjected(FileOperation::Close, shownName.c_str(), "");
    if (closed != 0) {
        throw FileError(FileOperation::Close, "", SystemReason(error));
    }
}

void File::CopyPermissionsFrom(const OutputTarget &former) {
    // The owner first: a change of owner clears the set-user-ID and set-group-ID bits. Only a
    // privileged process may give a file away, so a refusal leaves the process's own.
    // A file that already has them (the usual case: a user replacing their own output) is
    // left as it is, which spares the file system an inode update.
    const auto owner = static_cast<uid_t>(former.owner);
    const auto group = static_cast<gid_t>(former.group);
    struct stat made {};
    const bool sameOwner =
        ::fstat(fileDescriptor, &made) == 0 && made.st_uid == owner && made.st_gid == group;
    if (!sameOwner && ::fchown(fileDescriptor, owner, group) != 0) {
        (void)::fchown(fileDescriptor, static_cast<uid_t>(-1), group);
    }
    if (::fchmod(fileDescriptor, static_cast<mode_t>(former.mode & 07777)) != 0) {
        throw FileError(FileOperation::Write, shownName, SystemReason(errno));
    }
}

bool File::OpenUnnamed(const std::string &folder, const char *shownPath) {
#ifdef O_TMPFILE
    const std::string where = folder.empty() ? "." : folder;
    OpenRequest request = BeginOpen(where.c_str(), OpenMode::CreateNew, shownPath);
    const int descriptor =
        ::open(where.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, Permissions(OpenMode::CreateNew));
    if (descriptor < 0) {
        const int error = errno;
        // Kernels without O_TMPFILE take it for O_DIRECTORY (EISDIR); file systems without
        // it say so.
        if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL) {
            return false;
        }
        throw FileError(request.operation, request.shownName, SystemReason(error));
    }
    fileDescriptor = descriptor;
    shownName.swap(request.shownName);
    return true;
#else
    (void)folder;
    (void)shownPath;
    return false;
#endif
}

// The descriptor is linked by itself where the process may (AT_EMPTY_PATH needs the right to
// search any folder), else through its name in /proc. Whatever keeps both from linking (the
// name taken meanwhile, no /proc) sends the caller the named way, which reports a real failure
// with the name it concerns.
bool File::LinkAs(const char *path, const char *shownPath) {
    RaiseIfFaultInjected(FileOperation::Rename, path, shownPath);
    if (::linkat(fileDescriptor, "", AT_FDCWD, path, AT_EMPTY_PATH) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    char byName[40];
    std::snprintf(byName, sizeof byName, "/proc/self/fd/%d", fileDescriptor);
    return ::linkat(AT_FDCWD, byName, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0;
}

bool DeleteFileAt(const char *path) {
    return !FileFaultInjected(FileOperation::Delete, path) && ::unlink(path) == 0;
}

void MoveFileReplacing(const char *source, const char *destination, const char *shownPath) {
    const char *shown = shownPath != nullptr ? shownPath : destination;
    RaiseIfFaultInjected(FileOperation::Rename, destination, shown);
    if (std::rename(source, destination) != 0) {
        throw FileError(FileOperation::Rename, shown, SystemReason(errno));
    }
}

namespace {

// Links are followed at most this many times, as the kernel does before it gives ELOOP.
constexpr int FILE_LINK_HOP_LIMIT = 40;

// The text of the symbolic link at path, as a path: one relative to the link's folder is
// taken from there.
bool ReadLinkTarget(const std::string &path, std::string &target) {
    std::string text(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), &text[0], text.size());
        if (length < 0) {
            return false;
        }
        if (static_cast<std::size_t>(length) < text.size()) {
            text.resize(static_cast<std::size_t>(length));
            break;
        }
        text.resize(text.size() * 2);
    }
    target = !text.empty() && text[0] == '/' ? text : FolderOfPath(path) + text;
    return true;
}

}  // namespace

// A regular file is replaced under its own name; links lead to the name they end at; anything
// else (a device, a pipe, a folder, a loop of links) is opened through the path, as the kernel
// resolves it.
OutputTarget FindOutputTarget(const char *path) {
    OutputTarget found;
    found.path = path;
    for (int hop = 0; hop <= FILE_LINK_HOP_LIMIT; ++hop) {
        struct stat status {};
        if (::lstat(found.path.c_str(), &status) != 0) {
            return found;
        }
        found.exists = true;
        if (!S_ISLNK(status.st_mode)) {
            found.writtenInPlace = !S_ISREG(status.st_mode);
            found.mode = static_cast<std::uint32_t>(status.st_mode);
            found.owner = static_cast<std::uint32_t>(status.st_uid);
            found.group = static_cast<std::uint32_t>(status.st_gid);
            return found;
        }
        struct stat followed {};
        std::string next;
        if ((::stat(found.path.c_str(), &followed) == 0 && !S_ISREG(followed.st_mode)) ||
            !ReadLinkTarget(found.path, next)) {
            break;
        }
        found.path.swap(next);
        found.exists = false;
    }
    found.path = path;
    found.exists = true;
    found.writtenInPlace = true;
    return found;
}

std::string FolderOfPath(const std::string &path) {
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace vizizovive::platform

#include "platform/file.h"

#include "platform/posix/descriptor.h"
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

int OpenFlags(OpenMode mode) {
    switch (mode) {
        case OpenMode::ReadExisting:
        case OpenMode::ReadShared:
            // A FIFO opens at once, without waiting for a writer.
            return O_RDONLY | O_NONBLOCK;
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
// descriptor. 0, or EBUSY where another opener holds a lock, or the system's reason why no
// lock could be taken (ENOLCK, say).
int LockExclusively(int descriptor) {
    while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return EBUSY;
        }
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

}  // namespace

File::~File() {
    if (fileDescriptor >= 0) {
        ::close(fileDescriptor);
    }
}

namespace {

// New files get what the umask allows, private ones only their owner's read and write.
mode_t Permissions(OpenMode mode) {
    return mode == OpenMode::CreateNewPrivate ? S_IRUSR | S_IWUSR : FILE_MODE_EVERYONE;
}

}  // namespace

void File::Open(const char *path, OpenMode mode, const char *shownPath) {
    OpenAt(AT_FDCWD, path, path, mode, shownPath);
}

namespace {

// Where an entry is reached: by its name relative to the held folder, else by its whole path.
struct EntryReach {
    int base;
    const char *name;
};

EntryReach ReachOf(const FolderEntry &entry) {
    const int folder = entry.folder.Descriptor();
    return folder >= 0 ? EntryReach{folder, entry.name} : EntryReach{AT_FDCWD, entry.path};
}

}  // namespace

void File::Open(const FolderEntry &entry, OpenMode mode) {
    const EntryReach reach = ReachOf(entry);
    OpenAt(reach.base, reach.name, entry.path, mode, nullptr);
}

// name is opened relative to base; path is the whole path, which the fault seams and errors
// know.
void File::OpenAt(int base, const char *name, const char *path, OpenMode mode,
                  const char *shownPath) {
    OpenRequest request = BeginOpen(path, mode, shownPath);
    int descriptor = ::openat(base, name, OpenFlags(mode) | O_CLOEXEC, Permissions(mode));
    if (descriptor < 0) {
        const int error = errno;
        throw FileError(request.operation, request.shownName, ReasonOf(error),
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
        if (lengthAtOpen < 0 && mode != OpenMode::WriteExisting) {
            // Reads of a FIFO or device wait for their bytes again; a FIFO that no writer
            // opened reads as empty. A regular file's reads never wait. Where the flag cannot
            // be changed, a read that would wait fails with EAGAIN and is reported as such.
            (void)::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
        }
    }
    if (refusal == 0 && TakesExclusiveLock(mode)) {
        refusal = LockExclusively(descriptor);
    }
    if (refusal != 0) {
        ::close(descriptor);
        if (request.creating) {
            // The refusal is what is reported; the file just made, if it stays, is empty.
            (void)::unlinkat(base, name, 0);
        }
        throw FileError(
            request.operation, request.shownName,
            refusal == EBUSY ? "the file is in use by another opener" : ReasonOf(refusal));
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
        throw FileError(FileOperation::Length, "", ReasonOf(fileDescriptor < 0 ? EBADF : errno));
    }
    return static_cast<std::uint64_t>(status.st_size);
}

std::size_t File::ReadSome(char *out, std::size_t count) {
    for (;;) {
        const ssize_t got = ::read(fileDescriptor, out, count);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            throw FileError(FileOperation::Read, "", ReasonOf(errno));
        }
    }
}

std::size_t File::WriteSome(const char *bytes, std::size_t count) {
    for (;;) {
        const ssize_t put = ::write(fileDescriptor, bytes, count);
        if (put > 0) {
            return static_cast<std::size_t>(put);
        }
        if (put == 0 || errno != EINTR) {
            throw FileError(FileOperation::Write, shownName, ReasonOf(put < 0 ? errno : ENOSPC));
        }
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
        throw FileError(FileOperation::Close, "", ReasonOf(error));
    }
}

std::string File::SecretFileRefusal() const {
    struct stat status {};
    if (::fstat(fileDescriptor, &status) != 0) {
        return SystemErrorText(errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return "is not a regular file";
    }
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        return std::string("may be written by other users than its owner (mode ") + mode +
               "); whoever can write it can make records that convert: chmod go-w";
    }
    if (status.st_uid != ::geteuid() && status.st_uid != 0) {
        return "belongs to another user (uid " + std::to_string(status.st_uid) +
               "), who can change it; it must belong to this process's user or root";
    }
    return "";
}

void DeleteFileAt(const char *path) {
    if (!FileFaultInjected(FileOperation::Delete, path)) {
        // What unlink says is not wanted: a file that stays is left as it is.
        (void)::unlink(path);
    }
}

void DeleteFileAt(const FolderEntry &entry) {
    const EntryReach reach = ReachOf(entry);
    if (!FileFaultInjected(FileOperation::Delete, entry.path)) {
        // As above: a file that cannot be deleted is left as it is.
        (void)::unlinkat(reach.base, reach.name, 0);
    }
}

void ClearSystemError() {
    errno = 0;
}

int LastSystemError() {
    return errno;
}

bool EntryExists(const char *path) {
    struct stat status {};
    return ::lstat(path, &status) == 0;
}

std::string PathInSystemText(const std::string &path) {
    return path;
}

std::string SystemErrorText(int error) {
    return std::strerror(error);
}

std::string FolderOfPath(const std::string &path) {
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace vizizovive::platform

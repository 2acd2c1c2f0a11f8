#include "platform/file.h"

#include "platform/file_faults.h"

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
            return O_RDONLY;
        case OpenMode::CreateNew:
        case OpenMode::CreateNewPrivate:
            return O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
    }
    return O_RDONLY;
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
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

bool File::IsOpen() const {
    return descriptor_ >= 0;
}

namespace {

// New files get what the umask allows, private ones only their owner's read and write.
mode_t Permissions(OpenMode mode) {
    constexpr mode_t kEveryone = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
    return mode == OpenMode::CreateNewPrivate ? S_IRUSR | S_IWUSR : kEveryone;
}

}  // namespace

void File::Open(const char *path, OpenMode mode) {
    // The name is copied before the file exists, so that no failure comes between making the
    // file and holding it.
    std::string name(path);
    const bool creating = mode != OpenMode::ReadExisting;
    const FileOperation operation = creating ? FileOperation::Create : FileOperation::Open;
    if (FileFaultInjected(operation, path)) {
        throw FileError(operation, path, INJECTED_FAULT_REASON);
    }
    int descriptor = ::open(path, OpenFlags(mode) | O_CLOEXEC, Permissions(mode));
    if (descriptor < 0) {
        throw FileError(operation, path, SystemReason(errno));
    }
    struct stat status {};
    int refusal = 0;
    if (::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
        refusal = EISDIR;
    } else if (!LockExclusively(descriptor)) {
        refusal = EBUSY;
    }
    if (refusal != 0) {
        ::close(descriptor);
        if (creating) {
            ::unlink(path);
        }
        throw FileError(
            operation, path,
            refusal == EBUSY ? "the file is in use by another opener" : SystemReason(refusal));
    }
    descriptor_ = descriptor;
    path_.swap(name);
}

std::uint64_t File::GetLength() {
    if (FileFaultInjected(FileOperation::Length, path_.c_str())) {
        throw FileError(FileOperation::Length, "", INJECTED_FAULT_REASON);
    }
    struct stat status {};
    if (descriptor_ < 0 || ::fstat(descriptor_, &status) != 0) {
        throw FileError(FileOperation::Length, "", SystemReason(descriptor_ < 0 ? EBADF : errno));
    }
    return static_cast<std::uint64_t>(status.st_size);
}

std::size_t File::Read(void *buffer, std::size_t count) {
    if (FileFaultInjected(FileOperation::Read, path_.c_str())) {
        throw FileError(FileOperation::Read, "", INJECTED_FAULT_REASON);
    }
    auto *next = static_cast<char *>(buffer);
    std::size_t total = 0;
    while (total < count) {
        ssize_t got = ::read(descriptor_, next + total, count - total);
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
    if (FileFaultInjected(FileOperation::Write, path_.c_str())) {
        throw FileError(FileOperation::Write, path_, INJECTED_FAULT_REASON);
    }
    const auto *next = static_cast<const char *>(buffer);
    std::size_t total = 0;
    while (total < count) {
        ssize_t put = ::write(descriptor_, next + total, count - total);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            throw FileError(FileOperation::Write, path_, SystemReason(put < 0 ? errno : ENOSPC));
        }
        total += static_cast<std::size_t>(put);
    }
}

void File::Close() {
    int descriptor = descriptor_;
    descriptor_ = -1;
    if (descriptor >= 0 && FileFaultInjected(FileOperation::Close, path_.c_str())) {
        ::close(descriptor);
        throw FileError(FileOperation::Close, "", INJECTED_FAULT_REASON);
    }
    if (descriptor >= 0 && ::close(descriptor) != 0) {
        throw FileError(FileOperation::Close, "", SystemReason(errno));
    }
}

bool DeleteFileAt(const char *path) {
    return !FileFaultInjected(FileOperation::Delete, path) && ::unlink(path) == 0;
}

void MoveFileReplacing(const char *source, const char *destination) {
    if (FileFaultInjected(FileOperation::Rename, destination)) {
        throw FileError(FileOperation::Rename, destination, INJECTED_FAULT_REASON);
    }
    if (std::rename(source, destination) != 0) {
        throw FileError(FileOperation::Rename, destination, SystemReason(errno));
    }
}

}  // namespace vizizovive::platform

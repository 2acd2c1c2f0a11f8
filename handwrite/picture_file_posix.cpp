#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "handwrite/picture_file.h"

namespace vizizovive::handwrite {

bool ReadWhole(const char *path, Bytes &bytes) {
    int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    struct stat status {};
    bool ok = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    if (ok) {
        bytes.resize(static_cast<std::size_t>(status.st_size));
        std::size_t total = 0;
        while (ok && total < bytes.size()) {
            ssize_t got = ::read(descriptor, bytes.data() + total, bytes.size() - total);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            ok = got > 0;
            total += ok ? static_cast<std::size_t>(got) : 0;
        }
    }
    ::close(descriptor);
    return ok;
}

PictureReader::PictureReader(const char *path) {
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    opened = descriptor >= 0;
    handle = reinterpret_cast<void *>(static_cast<std::intptr_t>(descriptor));
}

PictureReader::~PictureReader() {
    if (opened) {
        ::close(static_cast<int>(reinterpret_cast<std::intptr_t>(handle)));
    }
}

std::size_t PictureReader::Read(unsigned char *out, std::size_t count) {
    const int descriptor = static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
    for (;;) {
        const ssize_t got = ::read(descriptor, out, count);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }
}

namespace {

// Puts the finished file in place of destination. Where destination is a regular file, the two
// names are exchanged and the former file, now under the partial name, is deleted: the
// destination changes as atomically as with rename. A rename over an existing file makes ext4
// (auto_da_alloc) write the new file out at once, and a caller that deletes the picture a
// moment later, as the conversion does with its temporary picture, then waits for that write
// and for the discard of its blocks; measured, that was most of a conversion's time in the file
// system, and it did not spread over threads. File systems that cannot exchange get the rename.
bool MoveOver(const char *partial, const char *destination, bool replacesRegularFile) {
#ifdef RENAME_EXCHANGE
    if (replacesRegularFile &&
        ::renameat2(AT_FDCWD, partial, AT_FDCWD, destination, RENAME_EXCHANGE) == 0) {
        // The destination already holds the new picture; a former file that cannot be deleted
        // stays beside it under the partial name.
        ::unlink(partial);
        return true;
    }
#else
    (void)replacesRegularFile;
#endif
    return std::rename(partial, destination) == 0;
}

// The new picture gets the former one's permission bits.
mode_t ModeFor(const char *destination) {
    struct stat former {};
    return ::stat(destination, &former) == 0 ? (former.st_mode & 07777) : 0666;
}

// The partial file's name is unpredictable and made exclusively, so that nobody who can see the
// picture's folder can take it first.
int CreatePartialBeside(const char *destination, std::string &partial, mode_t mode) {
    for (int attempt = 1;; ++attempt) {
        partial = PartialNameBeside(destination);
        const int descriptor =
            ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (descriptor >= 0 || errno != EEXIST || attempt == HW_PARTIAL_NAME_ATTEMPTS) {
            return descriptor;
        }
    }
}

}  // namespace

bool ReplaceWhole(const char *destination, const Bytes &bytes) {
    std::string partial;
    const int descriptor = CreatePartialBeside(destination, partial, ModeFor(destination));
    struct stat entry {};
    const bool replacesRegularFile = ::lstat(destination, &entry) == 0 && S_ISREG(entry.st_mode);
    if (descriptor < 0) {
        return false;
    }
    std::size_t total = 0;
    bool ok = true;
    while (ok && total < bytes.size()) {
        ssize_t put = ::write(descriptor, bytes.data() + total, bytes.size() - total);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        ok = put > 0;
        total += ok ? static_cast<std::size_t>(put) : 0;
    }
    ok = ::close(descriptor) == 0 && ok;
    ok = ok && MoveOver(partial.c_str(), destination, replacesRegularFile);
    if (!ok) {
        ::unlink(partial.c_str());
    }
    return ok;
}

}  // namespace vizizovive::handwrite

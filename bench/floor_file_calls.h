// The floors' file calls, shared by the in-process floors and batch_floor: plain system calls;
// reads go into a buffer whose capacity is kept from one call to the next, as the conversion
// keeps its own.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vizizovive::bench {

enum class Sharing { Shared, WithoutSharing };

// Reads name, relative to folder, whole into bytes. An input is read without sharing, as the
// conversion must open it, which on this system is an exclusive lock on the open file.
inline void ReadWholeAt(int folder, const char *name, std::string &bytes,
                        Sharing sharing = Sharing::Shared) {
    const int descriptor = ::openat(folder, name, O_RDONLY);
    if (descriptor < 0 ||
        (sharing == Sharing::WithoutSharing && ::flock(descriptor, LOCK_EX | LOCK_NB) != 0)) {
        std::abort();
    }
    bytes.resize(static_cast<std::size_t>(::lseek(descriptor, 0, SEEK_END)));
    if (::pread(descriptor, &bytes[0], bytes.size(), 0) < 0) {
        std::abort();
    }
    ::close(descriptor);
}

inline void ReadInputAt(int folder, const char *name, std::string &bytes) {
    ReadWholeAt(folder, name, bytes, Sharing::WithoutSharing);
}

// A new private file under name, relative to folder.
inline void WriteNewAt(int folder, const char *name, const std::string &bytes) {
    const int descriptor = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (descriptor < 0 || ::write(descriptor, bytes.data(), bytes.size()) < 0) {
        std::abort();
    }
    ::close(descriptor);
}

// A new file at path, made unnamed in its folder first, as a whole-or-nothing output is.
inline void LinkNew(const std::string &folder, const std::string &path, const std::string &bytes) {
    const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_WRONLY, 0644);
    if (descriptor < 0 || ::write(descriptor, bytes.data(), bytes.size()) < 0 ||
        ::linkat(descriptor, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) != 0) {
        std::abort();
    }
    ::close(descriptor);
}

// A new name for each picture, as long as the conversion's (a GUID and "_PIC"): every
// conversion's picture has a name of its own.
inline std::string PictureName(std::size_t count) {
    char name[48];
    std::snprintf(name, sizeof name, "0E1E5B2C-172C-4686-A9D0-%012zX_PIC", count);
    return name;
}

}  // namespace vizizovive::bench

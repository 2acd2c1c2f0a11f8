// The floors' reads, shared by the in-process floors and batch_floor: plain system calls, into a
// buffer whose capacity is kept from one call to the next, as the conversion keeps its own.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

}  // namespace vizizovive::bench

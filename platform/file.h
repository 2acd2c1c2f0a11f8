// Files whose operations raise FileError on failure.
//
// A file is opened without sharing: while one File holds it, other openers are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/error.h"

namespace vizizovive::platform {

enum class OpenMode {
    ReadExisting,      // the file must exist; opened for reading
    CreateNew,         // the file must not exist; created for writing
    CreateNewPrivate,  // as CreateNew, and only its owner may read or write it
};

class File {
  public:
    File() = default;
    File(const File &) = delete;
    File &operator=(const File &) = delete;
    ~File();  // closes without raising

    void Open(const char *path, OpenMode mode);
    std::uint64_t GetLength();
    // Reads until count bytes have arrived or the file ends; returns the bytes read.
    std::size_t Read(void *buffer, std::size_t count);
    void Write(const void *buffer, std::size_t count);
    void Close();

    bool IsOpen() const;

  private:
    std::string path_;
#ifdef _WIN32
    void *handle_ = nullptr;
#else
    int descriptor_ = -1;
#endif
};

// Reads a whole file: its length, then that many bytes.
std::string ReadWholeFile(const char *path);

// Deletes a file; the result says whether it went.
bool DeleteFileAt(const char *path);

// Moves source over destination, replacing a file that is already there in one step.
void MoveFileReplacing(const char *source, const char *destination);

}  // namespace vizizovive::platform

// Files whose operations raise FileError on failure.
//
// An existing file opened for reading (ReadExisting) is held without sharing: while one File
// holds it, other openers through this layer are refused (POSIX: an exclusive flock; Windows:
// no share mode). ReadShared lets any number read at once. New files are made exclusively
// (O_EXCL, CREATE_NEW), so they are their opener's alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/held_folder.h"

namespace vizizovive::platform {

// A file by its name in a held folder, and by its whole path, which errors name and which is
// used where the folder is not held.
struct FolderEntry {
    const HeldFolder &folder;
    const char *name;
    const char *path;
};

enum class OpenMode {
    ReadExisting,      // the file must exist; opened for reading
    ReadShared,        // as ReadExisting, and any number of other openers may read it at once
    CreateNew,         // the file must not exist; created for writing
    CreateNewPrivate,  // as CreateNew, and only its owner may read or write it
    WriteExisting,     // the file must exist; opened for writing and emptied where it can be
};

// Whether path names an entry of any kind (a dangling link too).
bool EntryExists(const char *path);

class File {
  public:
    File() = default;
    File(const File &) = delete;
    File &operator=(const File &) = delete;
    ~File();  // closes without raising

    // Errors name shownPath when one is given (the name a caller knows), else path.
    void Open(const char *path, OpenMode mode, const char *shownPath = nullptr);
    void Open(const FolderEntry &entry, OpenMode mode);
    std::uint64_t GetLength();
    // Reads until count bytes have arrived or the file ends; returns the bytes read.
    std::size_t Read(void *buffer, std::size_t count);
    void Write(const void *buffer, std::size_t count);
    void Close();

    // Why the open file may not hold a secret such as a key, as OpenSSH judges its keys: it is
    // not a regular file, or users other than its owner may write it (the mode; on Windows the
    // access list), or it belongs to another user than the process's or root (on Windows
    // SYSTEM or the Administrators). Empty when it may.
    std::string SecretFileRefusal() const;

  private:
#ifndef _WIN32
    void OpenAt(int base, const char *name, const char *path, OpenMode mode, const char *shownPath);
#endif
    // One transfer of the system's, of up to count bytes: how many it moved (0 at the end of the
    // file, for a read); a failure raises.
    std::size_t ReadSome(char *out, std::size_t count);
    std::size_t WriteSome(const char *bytes, std::size_t count);

    std::string shownName;
#ifdef _WIN32
    void *fileHandle = nullptr;
#else
    int fileDescriptor = -1;
    // The length an existing file had when it was opened, for GetLength; -1 when not known.
    std::int64_t lengthAtOpen = -1;
#endif
};

// What both platforms' File::Open do before they ask the system: the name that errors show
// (copied before the file exists, so that no failure comes between making the file and holding
// it), whether the file is made, and the fault the tests may inject.
struct OpenRequest {
    std::string shownName;
    bool creating;
    FileOperation operation;
};
OpenRequest BeginOpen(const char *path, OpenMode mode, const char *shownPath);

// Reads a whole file: its length, then that many bytes.
std::string ReadWholeFile(const char *path, OpenMode mode = OpenMode::ReadExisting);
// The same into bytes, whose capacity it uses.
void ReadWholeFileInto(const char *path, std::string &bytes,
                       OpenMode mode = OpenMode::ReadExisting);

void ReadWholeFileInto(const FolderEntry &entry, std::string &bytes, OpenMode mode);
// The same into the roomSize bytes at room when the file fits there, else into bytes: the bytes
// read, in whichever of the two they went. A null room is never used.
std::string_view ReadWholeFileIntoEither(const FolderEntry &entry, char *room, std::size_t roomSize,
                                         std::string &bytes, OpenMode mode);

// Deletes a file where it can: one that cannot be deleted stays, and nothing is said.
void DeleteFileAt(const char *path);
void DeleteFileAt(const FolderEntry &entry);

#ifdef _WIN32
// Moves source over destination, replacing a file that is already there in one step. Errors
// name shownPath when one is given, else destination. (POSIX outputs are linked into place.)
void MoveFileReplacing(const char *source, const char *destination,
                       const char *shownPath = nullptr);
#endif

// The folder part of path with its final separator, or empty for a bare name.
std::string FolderOfPath(const std::string &path);

}  // namespace vizizovive::platform

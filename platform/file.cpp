#include "platform/file.h"

#include "platform/test_seams.h"

namespace vizizovive::platform {

OpenRequest BeginOpen(const char *path, OpenMode mode, const char *shownPath) {
    const bool creating = mode == OpenMode::CreateNew || mode == OpenMode::CreateNewPrivate;
    OpenRequest request{shownPath != nullptr ? shownPath : path, creating,
                        creating ? FileOperation::Create : FileOperation::Open};
    // The hook is asked about the real path, while the error it raises shows the caller's name.
    RaiseIfFaultInjected(request.operation, path, request.shownName);
    return request;
}

std::string ReadWholeFile(const char *path, OpenMode mode) {
    std::string bytes;
    ReadWholeFileInto(path, bytes, mode);
    return bytes;
}

std::size_t File::Read(void *buffer, std::size_t count) {
    RaiseIfFaultInjected(FileOperation::Read, shownName.c_str(), "");
    auto *next = static_cast<char *>(buffer);
    std::size_t total = 0;
    while (total < count) {
        const std::size_t got = ReadSome(next + total, count - total);
        if (got == 0) {
            break;
        }
        total += got;
    }
    return total;
}

void File::Write(const void *buffer, std::size_t count) {
    RaiseIfFaultInjected(FileOperation::Write, shownName.c_str(), shownName);
    const auto *next = static_cast<const char *>(buffer);
    for (std::size_t total = 0; total < count;) {
        total += WriteSome(next + total, count - total);
    }
}

namespace {

void ReadOpenFileInto(File &file, std::string &bytes) {
    bytes.resize(static_cast<std::size_t>(file.GetLength()));
    // Read may return fewer bytes than the length promised, so the surplus is cut off.
    bytes.resize(file.Read(&bytes[0], bytes.size()));
    file.Close();
}

}  // namespace

std::string_view ReadWholeFileIntoEither(const FolderEntry &entry, char *room, std::size_t roomSize,
                                         std::string &bytes, OpenMode mode) {
    File file;
    file.Open(entry, mode);
    const auto length = static_cast<std::size_t>(file.GetLength());
    if (room == nullptr || length > roomSize) {
        ReadOpenFileInto(file, bytes);
        return bytes;
    }
    const std::size_t read = file.Read(room, length);
    file.Close();
    return {room, read};
}

void ReadWholeFileInto(const char *path, std::string &bytes, OpenMode mode) {
    File file;
    file.Open(path, mode);
    ReadOpenFileInto(file, bytes);
}

void ReadWholeFileInto(const FolderEntry &entry, std::string &bytes, OpenMode mode) {
    File file;
    file.Open(entry, mode);
    ReadOpenFileInto(file, bytes);
}

}  // namespace vizizovive::platform

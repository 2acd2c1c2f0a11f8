/*
 * Holds the parts of opening and whole-file reading that need no system calls of their own. The
 * readers open a local File, so its destructor still closes it when a later step raises.
 */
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

namespace {

void ReadOpenFileInto(File &file, std::string &bytes) {
    bytes.resize(static_cast<std::size_t>(file.GetLength()));
    // Read may return fewer bytes than the length promised, so the surplus is cut off.
    bytes.resize(file.Read(&bytes[0], bytes.size()));
    file.Close();
}

}  // namespace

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

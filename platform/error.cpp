#include "platform/error.h"

namespace vizizovive::platform {

namespace {

const char *OperationVerb(FileOperation operation) {
    switch (operation) {
        case FileOperation::Open:
            return "Cannot open file";
        case FileOperation::Create:
            return "Cannot create file";
        case FileOperation::Length:
            return "Cannot take the length of the file";
        case FileOperation::Read:
            return "Cannot read from the file";
        case FileOperation::Write:
            return "Cannot write to file";
        case FileOperation::Close:
            return "Cannot close the file";
        case FileOperation::Rename:
            return "Cannot move file into place";
        case FileOperation::Delete:
            return "Cannot delete file";
    }
    // Reached only by a value outside the enumerators.
    return "File operation failed";
}

}  // namespace

std::string ShownPath(const std::string &givenPath) {
    const std::string path = PathInSystemText(givenPath);
    if (path.size() <= ERROR_SHOWN_PATH_LIMIT) {
        return path;
    }
    constexpr std::size_t KEPT_START = ERROR_SHOWN_PATH_LIMIT / 4;
    constexpr std::size_t KEPT_END = ERROR_SHOWN_PATH_LIMIT - KEPT_START - 3;
    return path.substr(0, KEPT_START) + "..." + path.substr(path.size() - KEPT_END);
}

namespace {

std::string ComposeFileDescription(FileOperation operation, const std::string &path,
                                   const std::string &reason) {
    std::string text = OperationVerb(operation);
    // Without a path the phrase stands alone, as in "Cannot close the file: " and the reason.
    if (!path.empty()) {
        text += " \"" + ShownPath(path) + "\"";
    }
    text += ": " + reason;
    return text;
}

}  // namespace

FileError::FileError(FileOperation operation, const std::string &path, SystemReason reason,
                     bool nameTaken)
    : PlatformError(ComposeFileDescription(operation, path, reason.text), reason.error,
                    ShownPath(path)),
      failedOperation(operation),
      systemReason(std::move(reason)),
      newNameTaken(nameTaken) {}

SystemReason ReasonOf(int error) {
    return {error, SystemErrorText(error)};
}

void RaiseTemporaryFileError(const std::string &folder, const std::string &shownPath,
                             const SystemReason &reason) {
    throw PlatformError("Cannot create a temporary file in folder \"" + ShownPath(folder) +
                            "\" beside \"" + ShownPath(shownPath) + "\": " + reason.text,
                        reason.error, ShownPath(folder));
}

}  // namespace vizizovive::platform

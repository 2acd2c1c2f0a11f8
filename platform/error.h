// Errors raised by the platform services. They describe themselves in one line, so the
// conversion entry can write the description as a trace line without knowing the kind.
#pragma once

#include <cstddef>
#include <exception>
#include <string>

namespace vizizovive::platform {

class PlatformError : public std::exception {
  public:
    explicit PlatformError(std::string description) : description_(std::move(description)) {}

    const char *what() const noexcept override { return description_.c_str(); }

  private:
    std::string description_;
};

enum class FileOperation { Open, Create, Length, Read, Write, Close, Rename, Delete };

// A failed file operation. The description names the operation, the file where one is given,
// and the system's reason.
class FileError : public PlatformError {
  public:
    FileError(FileOperation operation, const std::string &path, const std::string &reason,
              bool nameTaken = false);

    FileOperation Operation() const { return operation_; }
    // A new file could not be made because the name is already taken.
    bool NameTaken() const { return nameTaken_; }
    // The system's reason alone, without the operation and the file.
    const std::string &Reason() const { return reason_; }

  private:
    FileOperation operation_;
    std::string reason_;
    bool nameTaken_;
};

}  // namespace vizizovive::platform

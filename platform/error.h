// Errors raised by the platform services. They describe themselves in one line, so the
// conversion entry can write the description as a trace line without knowing the kind.
#pragma once

#include <cstddef>
#include <exception>
#include <string>

namespace vizizovive::platform {

class PlatformError : public std::exception {
  public:
    explicit PlatformError(std::string text) : description(std::move(text)) {}

    const char *what() const noexcept override { return description.c_str(); }

  private:
    std::string description;
};

enum class FileOperation { Open, Create, Length, Read, Write, Close, Rename, Delete };

// A failed file operation. The description names the operation, the file where one is given,
// and the system's reason.
class FileError : public PlatformError {
  public:
    FileError(FileOperation operation, const std::string &path, const std::string &reason,
              bool nameTaken = false);

    FileOperation Operation() const { return failedOperation; }
    // A new file could not be made because the name is already taken.
    bool NameTaken() const { return newNameTaken; }
    // The system's reason alone, without the operation and the file.
    const std::string &Reason() const { return systemReason; }

  private:
    FileOperation failedOperation;
    std::string systemReason;
    bool newNameTaken;
};

}  // namespace vizizovive::platform

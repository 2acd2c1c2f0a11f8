// Errors raised by the platform services. They describe themselves in one line, so the
// conversion entry can write the description as a trace line without knowing the kind.
#pragma once

#include <cstddef>
#include <exception>
#include <string>

namespace vizizovive::platform {

// The system's reason for a failure: its number (errno on POSIX, GetLastError on Windows) and
// its words. A reason of the library's own, where no system call failed, has the number 0.
struct SystemReason {
    SystemReason(std::string words) : text(std::move(words)) {}  // NOLINT: a reason of our own
    SystemReason(const char *words) : text(words) {}             // NOLINT: a reason of our own
    SystemReason(int number, std::string words) : error(number), text(std::move(words)) {}
    int error = 0;
    std::string text;
};

// The system's reason for the error number.
SystemReason ReasonOf(int error);

class PlatformError : public std::exception {
  public:
    // concerns: the file or folder the failure concerns, as the description shows it.
    explicit PlatformError(std::string text, int systemError = 0, std::string concerns = "")
        : description(std::move(text)), error(systemError), concerned(std::move(concerns)) {}

    const char *what() const noexcept override { return description.c_str(); }
    // The system's error number that caused it; 0 for none.
    int SystemError() const { return error; }
    // The file or folder it concerns, as the description shows it; "" for none.
    const std::string &Concerns() const { return concerned; }

  private:
    std::string description;
    int error;
    std::string concerned;
};

// A path as a description shows it: in the system's text (on Windows a path given in UTF-16 in
// the ANSI code page, "?" for what it cannot hold), whole up to ERROR_SHOWN_PATH_LIMIT bytes,
// else its start and its end around "...", so that a description of the longest paths still
// fits a trace line with its reason.
constexpr std::size_t ERROR_SHOWN_PATH_LIMIT = 400;
std::string ShownPath(const std::string &path);

// The path in the system's text, as ShownPath shows it before it is shortened.
std::string PathInSystemText(const std::string &path);

enum class FileOperation { Open, Create, Length, Read, Write, Close, Rename, Delete };

// A failed file operation. The description names the operation, the file where one is given,
// and the system's reason.
class FileError : public PlatformError {
  public:
    FileError(FileOperation operation, const std::string &path, SystemReason reason,
              bool nameTaken = false);

    FileOperation Operation() const { return failedOperation; }
    // A new file could not be made because the name is already taken.
    bool NameTaken() const { return newNameTaken; }
    // The system's reason alone, without the operation and the file.
    const std::string &Reason() const { return systemReason.text; }
    const SystemReason &Why() const { return systemReason; }

  private:
    FileOperation failedOperation;
    SystemReason systemReason;
    bool newNameTaken;
};

// The calling thread's last system error (errno; GetLastError on Windows), cleared before a
// call into a library whose result names no reason, and read after it; 0 for none.
void ClearSystemError();
int LastSystemError();
// The system's words for such an error.
std::string SystemErrorText(int error);

// No temporary file could be made in folder beside the file at shownPath.
[[noreturn]] void RaiseTemporaryFileError(const std::string &folder, const std::string &shownPath,
                                          const SystemReason &reason);

}  // namespace vizizovive::platform

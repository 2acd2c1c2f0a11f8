#include "platform/file.h"

#include <windows.h>

#include "platform/win32/windows_error.h"

namespace vizizovive::platform {

namespace {

// ReadFile and WriteFile take 32-bit counts.
constexpr std::size_t kLargestTransfer = 0x40000000;

std::string LastErrorText() {
    return WindowsErrorText(GetLastError());
}

}  // namespace

File::~File() {
    if (handle_ != nullptr) {
        CloseHandle(handle_);
    }
}

bool File::IsOpen() const {
    return handle_ != nullptr;
}

// No sharing: while the file is open, every other opener is refused.
void File::Open(const char *path, OpenMode mode) {
    const bool creating = mode != OpenMode::ReadExisting;
    HANDLE handle =
        CreateFileA(path, creating ? GENERIC_WRITE : GENERIC_READ, 0, nullptr,
                    creating ? CREATE_NEW : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throw FileError(creating ? FileOperation::Create : FileOperation::Open, path,
                        LastErrorText());
    }
    handle_ = handle;
    path_ = path;
}

std::uint64_t File::GetLength() {
    LARGE_INTEGER size{};
    if (handle_ == nullptr || !GetFileSizeEx(handle_, &size)) {
        throw FileError(FileOperation::Length, "", LastErrorText());
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t File::Read(void *buffer, std::size_t count) {
    auto *next = static_cast<char *>(buffer);
    std::size_t total = 0;
    while (total < count) {
        const std::size_t want =
            count - total < kLargestTransfer ? count - total : kLargestTransfer;
        DWORD got = 0;
        if (!ReadFile(handle_, next + total, static_cast<DWORD>(want), &got, nullptr)) {
            throw FileError(FileOperation::Read, "", LastErrorText());
        }
        if (got == 0) {
            break;
        }
        total += got;
    }
    return total;
}

void File::Write(const void *buffer, std::size_t count) {
    const auto *next = static_cast<const char *>(buffer);
    std::size_t total = 0;
    while (total < count) {
        const std::size_t want =
            count - total < kLargestTransfer ? count - total : kLargestTransfer;
        DWORD put = 0;
        if (!WriteFile(handle_, next + total, static_cast<DWORD>(want), &put, nullptr) ||
            put == 0) {
            throw FileError(FileOperation::Write, path_, LastErrorText());
        }
        total += put;
    }
}

void File::Close() {
    HANDLE handle = handle_;
    handle_ = nullptr;
    if (handle != nullptr && !CloseHandle(handle)) {
        throw FileError(FileOperation::Close, "", LastErrorText());
    }
}

bool DeleteFileAt(const char *path) {
    return DeleteFileA(path) != FALSE;
}

void MoveFileReplacing(const char *source, const char *destination) {
    if (!MoveFileExA(source, destination, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        throw FileError(FileOperation::Rename, destination, LastErrorText());
    }
}

}  // namespace vizizovive::platform

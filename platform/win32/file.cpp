#include "platform/file.h"

#include <windows.h>

#include "platform/file_faults.h"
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
    // The name is copied before the file exists, so that no failure comes between making the
    // file and holding it.
    std::string name(path);
    const bool creating = mode != OpenMode::ReadExisting;
    const FileOperation operation = creating ? FileOperation::Create : FileOperation::Open;
    if (FileFaultInjected(operation, path)) {
        throw FileError(operation, path, INJECTED_FAULT_REASON);
    }
    HANDLE handle =
        CreateFileA(path, creating ? GENERIC_WRITE : GENERIC_READ, 0, nullptr,
                    creating ? CREATE_NEW : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throw FileError(operation, path, LastErrorText());
    }
    handle_ = handle;
    path_.swap(name);
}

std::uint64_t File::GetLength() {
    if (FileFaultInjected(FileOperation::Length, path_.c_str())) {
        throw FileError(FileOperation::Length, "", INJECTED_FAULT_REASON);
    }
    LARGE_INTEGER size{};
    if (handle_ == nullptr || !GetFileSizeEx(handle_, &size)) {
        throw FileError(FileOperation::Length, "", LastErrorText());
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t File::Read(void *buffer, std::size_t count) {
    if (FileFaultInjected(FileOperation::Read, path_.c_str())) {
        throw FileError(FileOperation::Read, "", INJECTED_FAULT_REASON);
    }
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
    if (FileFaultInjected(FileOperation::Write, path_.c_str())) {
        throw FileError(FileOperation::Write, path_, INJECTED_FAULT_REASON);
    }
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
    if (handle != nullptr && FileFaultInjected(FileOperation::Close, path_.c_str())) {
        CloseHandle(handle);
        throw FileError(FileOperation::Close, "", INJECTED_FAULT_REASON);
    }
    if (handle != nullptr && !CloseHandle(handle)) {
        throw FileError(FileOperation::Close, "", LastErrorText());
    }
}

bool DeleteFileAt(const char *path) {
    return !FileFaultInjected(FileOperation::Delete, path) && DeleteFileA(path) != FALSE;
}

void MoveFileReplacing(const char *source, const char *destination) {
    if (FileFaultInjected(FileOperation::Rename, destination)) {
        throw FileError(FileOperation::Rename, destination, INJECTED_FAULT_REASON);
    }
    if (!MoveFileExA(source, destination, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        throw FileError(FileOperation::Rename, destination, LastErrorText());
    }
}

}  // namespace vizizovive::platform

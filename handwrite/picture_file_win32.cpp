#include <windows.h>

#include <string>

#include "handwrite/picture_file.h"
#include "platform/win32/wide_path.h"

namespace vizizovive::handwrite {

namespace {

using vizizovive::platform::WidePath;

// ReadFile and WriteFile take 32-bit counts.
constexpr std::size_t PICTURE_LARGEST_TRANSFER = 0x40000000;

// Caps one call at 1 GiB, so the cast to DWORD loses nothing: 0xA0000000 bytes need at least three
// calls, of at most 0x40000000, 0x40000000 and 0x20000000.
std::size_t TransferSize(std::size_t left) {
    return left < PICTURE_LARGEST_TRANSFER ? left : PICTURE_LARGEST_TRANSFER;
}

// Moves length bytes, as many at a time as the system takes: step(at, count) moves up to count
// bytes from offset at and says how many, 0 for a failure.
template <typename Step>
bool TransferAll(std::size_t length, Step step) {
    for (std::size_t total = 0; total < length;) {
        const DWORD moved = step(total, static_cast<DWORD>(TransferSize(length - total)));
        if (moved == 0) {
            return false;
        }
        total += moved;
    }
    return true;
}

// The wide calls with the \\?\ form of long paths: no length of temporary folder keeps a
// picture from being re-saved.
HANDLE CreatePartialBeside(const char *destination, std::wstring &partial) {
    for (int attempt = 1;; ++attempt) {
        partial = WidePath(PartialNameBeside(destination).c_str());
        HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a taken name leads to another try; other errors, and the eighth taken name, return
        // the invalid handle.
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS ||
            attempt == HW_PARTIAL_NAME_ATTEMPTS) {
            return file;
        }
    }
}

}  // namespace

bool ReadWhole(const char *path, Bytes &bytes) {
    HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    LARGE_INTEGER size{};
    bool ok = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) != FALSE;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        ok = TransferAll(bytes.size(), [&](std::size_t at, DWORD count) {
            DWORD got = 0;
            return ReadFile(file, bytes.data() + at, count, &got, nullptr) != FALSE ? got : 0;
        });
    }
    CloseHandle(file);
    return ok;
}

PictureReader::PictureReader(const char *path) {
    handle = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    opened = handle != INVALID_HANDLE_VALUE;
}

PictureReader::~PictureReader() {
    if (opened) {
        CloseHandle(handle);
    }
}

std::size_t PictureReader::Read(unsigned char *out, std::size_t count) {
    DWORD got = 0;
    const bool ok =
        ReadFile(handle, out, static_cast<DWORD>(TransferSize(count)), &got, nullptr) != FALSE;
    return ok ? got : 0;
}

bool ReplaceWhole(const char *destination, const Bytes &bytes) {
    std::wstring partial;
    HANDLE file = CreatePartialBeside(destination, partial);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool ok = TransferAll(bytes.size(), [&](std::size_t at, DWORD count) {
        DWORD put = 0;
        return WriteFile(file, bytes.data() + at, count, &put, nullptr) != FALSE ? put : 0;
    });
    ok = CloseHandle(file) != FALSE && ok;
    ok = ok && MoveFileExW(partial.c_str(), WidePath(destination).c_str(),
                           MOVEFILE_REPLACE_EXISTING) != FALSE;
    if (!ok) {
        DeleteFileW(partial.c_str());
    }
    return ok;
}

}  // namespace vizizovive::handwrite

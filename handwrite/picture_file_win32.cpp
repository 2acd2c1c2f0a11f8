#include <windows.h>

#include <atomic>
#include <string>

#include "handwrite/picture_file.h"

namespace vizizovive::handwrite {

namespace {

// ReadFile and WriteFile take 32-bit counts.
constexpr std::size_t PICTURE_LARGEST_TRANSFER = 0x40000000;

std::size_t TransferSize(std::size_t left) {
    return left < PICTURE_LARGEST_TRANSFER ? left : PICTURE_LARGEST_TRANSFER;
}

}  // namespace

bool ReadWhole(const char *path, Bytes &bytes) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    LARGE_INTEGER size{};
    bool ok = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) != FALSE;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        std::size_t total = 0;
        while (ok && total < bytes.size()) {
            DWORD got = 0;
            ok = ReadFile(file, bytes.data() + total,
                          static_cast<DWORD>(TransferSize(bytes.size() - total)), &got,
                          nullptr) != FALSE &&
                 got > 0;
            total += got;
        }
    }
    CloseHandle(file);
    return ok;
}

bool ReplaceWhole(const char *destination, const Bytes &bytes) {
    static std::atomic<unsigned> counter{0};
    const std::string partial = std::string(destination) + ".~hw" +
                                std::to_string(GetCurrentProcessId()) + "-" +
                                std::to_string(counter++);
    HANDLE file = CreateFileA(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    std::size_t total = 0;
    bool ok = true;
    while (ok && total < bytes.size()) {
        DWORD put = 0;
        ok = WriteFile(file, bytes.data() + total,
                       static_cast<DWORD>(TransferSize(bytes.size() - total)), &put,
                       nullptr) != FALSE &&
             put > 0;
        total += put;
    }
    ok = CloseHandle(file) != FALSE && ok;
    ok = ok && MoveFileExA(partial.c_str(), destination, MOVEFILE_REPLACE_EXISTING) != FALSE;
    if (!ok) {
        DeleteFileA(partial.c_str());
    }
    return ok;
}

}  // namespace vizizovive::handwrite

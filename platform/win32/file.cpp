#include "platform/file.h"

#include <windows.h>

#include "platform/test_seams.h"
#include "platform/win32/file_rights.h"
#include "platform/win32/wide_path.h"
#include "platform/win32/windows_error.h"

namespace vizizovive::platform {

namespace {

// ReadFile and WriteFile take 32-bit counts.
constexpr std::size_t FILE_LARGEST_TRANSFER = 0x40000000;

SystemReason LastErrorReason() {
    return ReasonOf(static_cast<int>(GetLastError()));
}

}  // namespace

File::~File() {
    if (fileHandle != nullptr) {
        CloseHandle(fileHandle);
    }
}

namespace {

DWORD DesiredAccess(OpenMode mode) {
    return mode == OpenMode::ReadExisting || mode == OpenMode::ReadShared ? GENERIC_READ
                                                                          : GENERIC_WRITE;
}

// No sharing, except for shared readers: while the file is open, every other opener is
// refused. A shared reader lets others read, write, rename and delete, so a key file can be
// replaced while hosts read it.
DWORD ShareMode(OpenMode mode) {
    return mode == OpenMode::ReadShared ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                                        : 0;
}

// How long an open for reading, the move of an output over its former file and a deletion
// wait, in all, for another opener to let go.
constexpr DWORD OPEN_WAIT_LIMIT_MS = 1000;
constexpr DWORD MOVE_WAIT_LIMIT_MS = 1000;
constexpr DWORD DELETE_WAIT_LIMIT_MS = 1500;

bool IsSharingViolation(DWORD error) {
    return error == ERROR_SHARING_VIOLATION;
}

// Tries again while held(error) says another opener holds the file (a scanner, an indexer, a
// re-saver's own thread, a second writer of the same name), waiting longer each time, until it
// lets go or limit milliseconds have passed in all. Returns the last attempt's error, or 0.
template <class Attempt, class Held>
DWORD RetryWhileHeld(Attempt attempt, DWORD limit, Held held) {
    DWORD waited = 0;
    for (DWORD pause = 10;; pause *= 2) {
        const DWORD error = attempt();
        if (!held(error) || waited >= limit) {
            return error;
        }
        const DWORD slept = pause < limit - waited ? pause : limit - waited;
        Sleep(slept);
        waited += slept;
    }
}

DWORD Disposition(OpenMode mode, bool creating) {
    if (creating) {
        return CREATE_NEW;
    }
    return mode == OpenMode::WriteExisting ? TRUNCATE_EXISTING : OPEN_EXISTING;
}

}  // namespace

void File::Open(const FolderEntry &entry, OpenMode mode) {
    Open(entry.path, mode);
}

void File::Open(const char *path, OpenMode mode, const char *shownPath) {
    OpenRequest request = BeginOpen(path, mode, shownPath);
    const std::wstring widePath = WidePath(path);
    HANDLE handle = INVALID_HANDLE_VALUE;
    auto attempt = [&]() -> DWORD {
        handle = CreateFileW(widePath.c_str(), DesiredAccess(mode), ShareMode(mode), nullptr,
                             Disposition(mode, request.creating), FILE_ATTRIBUTE_NORMAL, nullptr);
        return handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    };
    // A file to read that a scanner or an indexer holds a moment is waited for.
    const bool reading = mode == OpenMode::ReadExisting || mode == OpenMode::ReadShared;
    DWORD error =
        reading ? RetryWhileHeld(attempt, OPEN_WAIT_LIMIT_MS, IsSharingViolation) : attempt();
    if (handle == INVALID_HANDLE_VALUE && mode == OpenMode::WriteExisting) {
        // Devices cannot be truncated.
        handle = CreateFileW(widePath.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        error = handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        throw FileError(
            request.operation, request.shownName, ReasonOf(static_cast<int>(error)),
            request.creating && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS));
    }
    fileHandle = handle;
    shownName.swap(request.shownName);
}

std::uint64_t File::GetLength() {
    RaiseIfFaultInjected(FileOperation::Length, shownName.c_str(), "");
    LARGE_INTEGER size{};
    if (fileHandle == nullptr || !GetFileSizeEx(fileHandle, &size)) {
        throw FileError(FileOperation::Length, "", LastErrorReason());
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t File::ReadSome(char *out, std::size_t count) {
    const std::size_t want = count < FILE_LARGEST_TRANSFER ? count : FILE_LARGEST_TRANSFER;
    DWORD got = 0;
    if (!ReadFile(fileHandle, out, static_cast<DWORD>(want), &got, nullptr)) {
        throw FileError(FileOperation::Read, "", LastErrorReason());
    }
    return got;
}

std::size_t File::WriteSome(const char *bytes, std::size_t count) {
    const std::size_t want = count < FILE_LARGEST_TRANSFER ? count : FILE_LARGEST_TRANSFER;
    DWORD put = 0;
    if (!WriteFile(fileHandle, bytes, static_cast<DWORD>(want), &put, nullptr) || put == 0) {
        throw FileError(FileOperation::Write, shownName, LastErrorReason());
    }
    return put;
}

void File::Close() {
    HANDLE handle = fileHandle;
    fileHandle = nullptr;
    if (handle == nullptr) {
        return;
    }
    // The handle goes whatever happens, an injected failure included.
    const BOOL closed = CloseHandle(handle);
    const DWORD error = GetLastError();
    RaiseIfFaultInjected(FileOperation::Close, shownName.c_str(), "");
    if (!closed) {
        throw FileError(FileOperation::Close, "", ReasonOf(static_cast<int>(error)));
    }
}

std::string File::SecretFileRefusal() const {
    if (GetFileType(fileHandle) != FILE_TYPE_DISK) {
        return "is not a regular file";
    }
    return SecretFileRightsRefusal(fileHandle);
}

namespace {

// A file that someone made read-only refuses deletion: it loses the attribute and goes.
// Returns 0, or the system's error from the first attempt.
DWORD DeleteOnce(const std::wstring &widePath) {
    if (DeleteFileW(widePath.c_str())) {
        return 0;
    }
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(widePath.c_str());
    const bool cleared =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        SetFileAttributesW(widePath.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    return cleared && DeleteFileW(widePath.c_str()) ? 0 : error;
}

}  // namespace

void DeleteFileAt(const FolderEntry &entry) {
    DeleteFileAt(entry.path);
}

void DeleteFileAt(const char *path) {
    if (FileFaultInjected(FileOperation::Delete, path)) {
        return;
    }
    const std::wstring widePath = WidePath(path);
    // A file that stays shared past the wait is left as it is.
    (void)RetryWhileHeld([&] { return DeleteOnce(widePath); }, DELETE_WAIT_LIMIT_MS,
                         IsSharingViolation);
}

namespace {

// A file that another process holds open refuses to be replaced while it does: with a sharing
// violation, or, where the opener does not share deletion, with "access denied", which a
// writable file (not a folder, not read-only) gives for no other reason.
bool IsHeldFile(DWORD error, const std::wstring &widePath) {
    if (error == ERROR_SHARING_VIOLATION) {
        return true;
    }
    const DWORD attributes = GetFileAttributesW(widePath.c_str());
    return error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
}

}  // namespace

void MoveFileReplacing(const char *source, const char *destination, const char *shownPath) {
    const char *shown = shownPath != nullptr ? shownPath : destination;
    RaiseIfFaultInjected(FileOperation::Rename, destination, shown);
    const std::wstring wideSource = WidePath(source);
    const std::wstring wideDestination = WidePath(destination);
    const DWORD error = RetryWhileHeld(
        [&]() -> DWORD {
            return MoveFileExW(wideSource.c_str(), wideDestination.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                       ? 0
                       : GetLastError();
        },
        MOVE_WAIT_LIMIT_MS, [&](DWORD failed) { return IsHeldFile(failed, wideDestination); });
    if (error != 0) {
        throw FileError(FileOperation::Rename, shown, ReasonOf(static_cast<int>(error)));
    }
}

bool EntryExists(const char *path) {
    return GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Either separator ends the folder; a 0x5C that is the trail byte of a double-byte character
// does not (a marked path is UTF-8, where no byte of a character is one).
std::string FolderOfPath(const std::string &path) {
    const bool marked = IsMarkedPath(path.c_str());
    const std::string::size_type driveColon = marked ? 2 : 1;
    std::string::size_type end = marked ? 1 : 0;
    for (std::string::size_type i = end; i < path.size(); ++i) {
        const auto byte = static_cast<unsigned char>(path[i]);
        if (!marked && IsDBCSLeadByte(byte) && i + 1 < path.size()) {
            ++i;
        } else if (byte == '\\' || byte == '/' || (byte == ':' && i == driveColon)) {
            end = i + 1;
        }
    }
    return path.substr(0, end);
}

}  // namespace vizizovive::platform

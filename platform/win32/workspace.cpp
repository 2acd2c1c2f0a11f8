#include "platform/workspace.h"

#include <windows.h>

#include "platform/win32/wide_path.h"
#include "platform/win32/windows_error.h"

namespace vizizovive::platform::workspace_system {

namespace {

// Folders in a workspace lie this deep at most (the workspace, a conversion's folder); a
// deeper tree is not the library's and is left alone.
constexpr int WORKSPACE_TREE_DEPTH = 4;

unsigned long long TicksOf(const FILETIME &time) {
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The creation time of a running process; false when it has ended or cannot be asked.
bool CreationTimeOf(HANDLE process, unsigned long long &startTime) {
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    DWORD exitCode = 0;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user) ||
        !GetExitCodeProcess(process, &exitCode) || exitCode != STILL_ACTIVE) {
        return false;
    }
    startTime = TicksOf(created);
    return true;
}

std::wstring Join(const std::wstring &folder, const wchar_t *name) {
    return folder.empty() || folder.back() == L'\\' || folder.back() == L'/'
               ? folder + name
               : folder + L"\\" + name;
}

void RemoveTreeW(const std::wstring &path, int depth) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return;
    }
    // A link or junction is removed itself, never what it leads to.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            RemoveDirectoryW(path.c_str());
            return;
        }
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
        return;
    }
    if (depth > 0) {
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW(Join(path, L"*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0) {
                    RemoveTreeW(Join(path, found.cFileName), depth - 1);
                }
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
    }
    RemoveDirectoryW(path.c_str());  // what cannot go stays
}

}  // namespace

unsigned long CurrentProcessId() {
    return GetCurrentProcessId();
}

std::string ProcessIdentity() {
    unsigned long long startTime = 0;
    (void)CreationTimeOf(GetCurrentProcess(), startTime);
    return std::to_string(GetCurrentProcessId()) + "-" + std::to_string(startTime);
}

// A process that cannot be opened for want of rights runs (it is another user's, or
// protected); one that is not found has ended.
bool ProcessRuns(unsigned long processId, unsigned long long startTime) {
    HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId));
    if (process == nullptr) {
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    unsigned long long actual = 0;
    const bool runs = CreationTimeOf(process, actual) && actual == startTime;
    CloseHandle(process);
    return runs;
}

// The user's own temporary folder gives the folder its owner's rights only, as it gives every
// file in it.
FolderMaking MakePrivateFolder(const std::string &path, SystemReason &reason) {
    if (!CreateDirectoryW(WidePath(path.c_str()).c_str(), nullptr)) {
        const DWORD error = GetLastError();
        reason = ReasonOf(static_cast<int>(error));
        return error == ERROR_ALREADY_EXISTS ? FolderMaking::NameTaken : FolderMaking::Failed;
    }
    return FolderMaking::Made;
}

bool FolderExists(const std::string &path) {
    const DWORD attributes = GetFileAttributesW(WidePath(path.c_str()).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::vector<std::string> OwnFoldersStartingWith(const std::string &folder, const char *prefix) {
    std::vector<std::string> names;
    const std::string pattern = folder + prefix + "*";
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(WidePath(pattern.c_str()).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
            (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            const std::string name = AnsiPath(found.cFileName);
            if (!name.empty()) {
                names.push_back(name);
            }
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

void RemoveTree(const std::string &path) {
    std::wstring wide = WidePath(path.c_str());
    while (wide.size() > 3 && (wide.back() == L'\\' || wide.back() == L'/')) {
        wide.pop_back();
    }
    RemoveTreeW(wide, WORKSPACE_TREE_DEPTH);
}

char Separator() {
    return '\\';
}

}  // namespace vizizovive::platform::workspace_system

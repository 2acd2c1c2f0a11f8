#include "platform/win32/wide_path.h"

#include "platform/error.h"

#include <windows.h>

#include <vector>

namespace vizizovive::platform {

namespace {

// Below this an ANSI function would take the path too; a folder's path must leave room for a
// file name of 8.3, hence MAX_PATH - 12.
constexpr std::size_t WIDE_PATH_SHORT_ENOUGH = MAX_PATH - 12;

std::wstring FromCodePage(const char *text, UINT codePage) {
    const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (length <= 0) {
        return std::wstring();
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text, -1, &wide[0], length);
    wide.resize(static_cast<std::size_t>(length - 1));
    return wide;
}

// The absolute, normalised form, which \\?\ requires ("." and ".." resolved, "/" made "\").
std::wstring FullPath(const std::wstring &path) {
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return path;
    }
    std::vector<wchar_t> buffer(needed + 1);
    const DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    return length == 0 || length >= buffer.size() ? path : std::wstring(buffer.data(), length);
}

// The wide path in the ANSI code page; empty when a character has no place in it.
std::string ToAnsi(const std::wstring &wide) {
    BOOL lossy = FALSE;
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr,
                                           0, nullptr, &lossy);
    if (length <= 0 || lossy) {
        return std::string();
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, &text[0], length, nullptr,
                        nullptr);
    text.resize(static_cast<std::size_t>(length - 1));
    return text;
}

}  // namespace

std::string PathInSystemText(const std::string &path) {
    if (!IsMarkedPath(path.c_str())) {
        return path;
    }
    const std::wstring wide = FromCodePage(path.c_str() + 1, CP_UTF8);
    const int length =
        WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return std::string();
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, &text[0], length, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(length - 1));
    return text;
}

std::string AnsiPath(const std::wstring &wide) {
    std::string text = ToAnsi(wide);
    if (!text.empty()) {
        return text;
    }
    std::vector<wchar_t> shortPath(WIDE_PATH_ROOM);
    const DWORD length = GetShortPathNameW(wide.c_str(), shortPath.data(), WIDE_PATH_ROOM);
    return length == 0 || length >= WIDE_PATH_ROOM ? std::string()
                                                   : ToAnsi(std::wstring(shortPath.data(), length));
}

std::string MarkedPath(const wchar_t *path) {
    const int length =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, path, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return std::string();
    }
    std::string marked(static_cast<std::size_t>(length), '\0');
    marked[0] = UTF16_PATH_MARK;
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, path, -1, &marked[1], length, nullptr,
                        nullptr);
    return marked;
}

std::wstring WidePath(const char *path) {
    std::wstring wide =
        IsMarkedPath(path) ? FromCodePage(path + 1, CP_UTF8) : FromCodePage(path, CP_ACP);
    if (wide.size() < WIDE_PATH_SHORT_ENOUGH || wide.compare(0, 4, L"\\\\?\\") == 0 ||
        wide.compare(0, 4, L"\\\\.\\") == 0) {
        return wide;
    }
    wide = FullPath(wide);
    if (wide.compare(0, 2, L"\\\\") == 0) {
        return L"\\\\?\\UNC\\" + wide.substr(2);
    }
    return L"\\\\?\\" + wide;
}

}  // namespace vizizovive::platform

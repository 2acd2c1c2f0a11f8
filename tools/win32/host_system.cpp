#include "tools/host_system.h"

#include <windows.h>

#include <io.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <stdexcept>

namespace vizizovive::tools::host {

bool IsTerminal(int stream) {
    return _isatty(_fileno(stream == 1 ? stdout : stderr)) != 0;
}

int TerminalColumns() {
    CONSOLE_SCREEN_BUFFER_INFO console{};
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &console)) {
        const int columns = console.srWindow.Right - console.srWindow.Left + 1;
        if (columns > 0) {
            return columns;
        }
    }
    return 80;
}

// The volume's serial number and the file's index, which every name and hard link of a file
// share; opened without data access, so that no opener is refused or kept waiting.
bool IdentityOf(const std::string &path, FileIdentity &identity) {
    const bool standardInput = path == "-";
    HANDLE file =
        standardInput
            ? GetStdHandle(STD_INPUT_HANDLE)
            : CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE || file == nullptr) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    if (!standardInput) {
        CloseHandle(file);
    }
    if (!known) {
        return false;
    }
    identity.volume = information.dwVolumeSerialNumber;
    identity.file =
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}

bool IsOtherUsersLink(const std::filesystem::path &, std::string &) {
    return false;
}

std::string SharedFolderRefusal(const std::filesystem::path &) {
    return "";
}

unsigned long LimitNewFileRightsToInputs(const std::vector<std::string> &) {
    return 0;
}

void RestoreNewFileRights(unsigned long) {}

CodePageConverter::CodePageConverter(int codePage, bool toUtf8)
    : codePage(codePage), toUtf8(toUtf8) {
    if (!IsValidCodePage(static_cast<UINT>(codePage))) {
        throw std::runtime_error("this system cannot convert code page " +
                                 std::to_string(codePage));
    }
}

CodePageConverter::~CodePageConverter() = default;

namespace {

// The length of the character that starts at in: a code page's lead byte starts two, a UTF-8
// lead byte as many as it says; a byte that starts none is one.
std::size_t CharacterLength(int codePage, const char *in, std::size_t left) {
    const auto byte = static_cast<unsigned char>(in[0]);
    std::size_t length = 1;
    if (codePage == CP_UTF8) {
        length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    } else if (IsDBCSLeadByteEx(static_cast<UINT>(codePage), byte)) {
        length = 2;
    }
    return length <= left ? length : left;
}

// One character from one code page to another; false where it does not convert whole.
bool ConvertCharacter(UINT from, UINT to, const char *in, std::size_t length, std::string &out) {
    wchar_t wide[4];
    const int wideLength =
        MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, in, static_cast<int>(length), wide, 4);
    if (wideLength <= 0) {
        return false;
    }
    char bytes[16];
    BOOL usedDefault = FALSE;
    const bool strict = to != CP_UTF8;
    const int byteLength =
        WideCharToMultiByte(to, strict ? WC_NO_BEST_FIT_CHARS : 0, wide, wideLength, bytes,
                            sizeof bytes, nullptr, strict ? &usedDefault : nullptr);
    if (byteLength <= 0 || usedDefault) {
        return false;
    }
    out.append(bytes, static_cast<std::size_t>(byteLength));
    return true;
}

}  // namespace

// Character by character, so that the one that does not convert is found.
bool CodePageConverter::Run(const char *&in, std::size_t &inLeft, std::string &out) {
    const UINT from = toUtf8 ? static_cast<UINT>(codePage) : CP_UTF8;
    const UINT to = toUtf8 ? CP_UTF8 : static_cast<UINT>(codePage);
    while (inLeft > 0) {
        const std::size_t length = CharacterLength(static_cast<int>(from), in, inLeft);
        if (!ConvertCharacter(from, to, in, length, out)) {
            return false;
        }
        in += length;
        inLeft -= length;
    }
    return true;
}

// Windows has no man(1): the page is the roff source.
bool PageThroughMan(const std::string &) {
    return false;
}

namespace {

std::atomic<int> caughtSignal{0};

// Ctrl-C is SIGINT; Ctrl-Break, the console's close and the session's end are SIGTERM, as a
// POSIX system sends it. The handler returns at once: the batch finishes what runs and ends.
BOOL WINAPI Remember(DWORD event) {
    int none = 0;
    caughtSignal.compare_exchange_strong(none, event == CTRL_C_EVENT ? SIGINT : SIGTERM);
    return TRUE;
}

}  // namespace

void StartCatchingInterrupts() {
    caughtSignal.store(0);
    SetConsoleCtrlHandler(Remember, TRUE);
}

int CaughtInterrupt() {
    return caughtSignal.load();
}

}  // namespace vizizovive::tools::host

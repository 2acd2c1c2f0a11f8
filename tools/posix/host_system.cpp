#include "tools/host_system.h"

#include <iconv.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace vizizovive::tools::host {

bool IsTerminal(int stream) {
    return ::isatty(stream == 1 ? STDOUT_FILENO : STDERR_FILENO) != 0;
}

int TerminalColumns() {
    struct winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

namespace {

// What a file that is read is, by its path or, for "-", by standard input (a file redirected
// there, "convert - in.txt < in.txt", is read as surely as one named).
bool StatusOf(const std::string &path, struct stat &status) {
    return path == "-" ? ::fstat(STDIN_FILENO, &status) == 0 : ::stat(path.c_str(), &status) == 0;
}

}  // namespace

bool IdentityOf(const std::string &path, FileIdentity &identity) {
    struct stat status {};
    if (!StatusOf(path, status)) {
        return false;
    }
    identity.volume = static_cast<std::uint64_t>(status.st_dev);
    identity.file = static_cast<std::uint64_t>(status.st_ino);
    return true;
}

// A link in the input tree that another user than this one and root made: in a folder that
// others may write (a drop folder), it may lead to a record its maker cannot read, whose
// output would then be hers to read.
bool IsOtherUsersLink(const std::filesystem::path &path, std::string &why) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode) || link.st_uid == ::geteuid() ||
        link.st_uid == 0) {
        return false;
    }
    why = "a symbolic link of another user (uid " + std::to_string(link.st_uid) +
          "), not followed (--follow-links follows it)";
    return true;
}

std::string SharedFolderRefusal(const std::filesystem::path &folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        return "";
    }
    if (status.st_uid != ::geteuid()) {
        return "belongs to another user (uid " + std::to_string(status.st_uid) + ")";
    }
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        return std::string("may be written by other users (mode ") + mode + ")";
    }
    return "";
}

unsigned long LimitNewFileRightsToInputs(const std::vector<std::string> &inputs) {
    mode_t allowed = 0777;
    for (const std::string &input : inputs) {
        struct stat status {};
        if (StatusOf(input, status) && S_ISREG(status.st_mode)) {
            allowed &= status.st_mode & 0777;
        }
    }
    // Only what other users may read or write is held back: the owner's bits, and the search
    // bits of the folders made meanwhile (the library's picture workspace, the output folders),
    // stay as the umask gives them, or the process could not use the folders it makes.
    constexpr mode_t OTHERS_READ_WRITE = S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
    const mode_t umaskNow = ::umask(0);
    ::umask(umaskNow | (~allowed & OTHERS_READ_WRITE));
    return umaskNow;
}

void RestoreNewFileRights(unsigned long former) {
    ::umask(static_cast<mode_t>(former));
}

namespace {

// The name iconv knows a Windows code page by.
std::string IconvName(int codePage) {
    if (codePage == 1361) {
        return "JOHAB";
    }
    if (codePage == 20127) {
        return "ASCII";
    }
    if (codePage >= 28591 && codePage <= 28605) {
        return "ISO-8859-" + std::to_string(codePage - 28590);
    }
    return "CP" + std::to_string(codePage);
}

}  // namespace

CodePageConverter::CodePageConverter(int codePage, bool toUtf8)
    : codePage(codePage), toUtf8(toUtf8) {
    const std::string from = toUtf8 ? IconvName(codePage) : "UTF-8";
    const std::string to = toUtf8 ? "UTF-8" : IconvName(codePage);
    const iconv_t opened = iconv_open(to.c_str(), from.c_str());
    if (opened == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error("this system cannot convert " + from + " to " + to);
    }
    handle = opened;
}

CodePageConverter::~CodePageConverter() {
    iconv_close(static_cast<iconv_t>(handle));
}

bool CodePageConverter::Run(const char *&in, std::size_t &inLeft, std::string &out) {
    std::vector<char> room(inLeft * 4 + 16);
    char *next = room.data();
    std::size_t outLeft = room.size();
    char *input = const_cast<char *>(in);
    const std::size_t result =
        iconv(static_cast<iconv_t>(handle), &input, &inLeft, &next, &outLeft);
    in = input;
    out.append(room.data(), static_cast<std::size_t>(next - room.data()));
    return result != static_cast<std::size_t>(-1) || inLeft == 0;
}

// On a terminal the page goes through man(1), which formats it and pages it.
bool PageThroughMan(const std::string &roff) {
    if (!IsTerminal(1)) {
        return false;
    }
    std::fflush(stdout);
    FILE *man = ::popen("man -l - 2> /dev/null", "w");
    if (man == nullptr) {
        return false;
    }
    const bool written = std::fwrite(roff.data(), 1, roff.size(), man) == roff.size();
    return ::pclose(man) == 0 && written;
}

namespace {

std::atomic<int> caughtSignal{0};

void Remember(int signal) {
    int none = 0;
    caughtSignal.compare_exchange_strong(none, signal);
}

}  // namespace

void StartCatchingInterrupts() {
    caughtSignal.store(0);
    struct sigaction action {};
    action.sa_handler = Remember;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int CaughtInterrupt() {
    return caughtSignal.load();
}

}  // namespace vizizovive::tools::host

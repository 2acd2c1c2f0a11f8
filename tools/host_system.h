// What the command asks of the system it runs on, one way on POSIX (tools/posix/) and another
// on Windows (tools/win32/): terminals, file identity, who else may change a file, the rights
// of new files, signals, code pages and the manual's pager.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vizizovive::tools::host {

// Whether standard output (1) or standard error (2) is a terminal.
bool IsTerminal(int stream);

// The columns of the terminal on standard error; 80 where it says none.
int TerminalColumns();

// A file as the system knows it whatever its name, link or hard link.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    bool operator<(const FileIdentity &other) const {
        return volume != other.volume ? volume < other.volume : file < other.file;
    }
    bool operator==(const FileIdentity &other) const {
        return volume == other.volume && file == other.file;
    }
};

// The identity of the file at path, or of standard input for "-"; false where there is no such
// file.
bool IdentityOf(const std::string &path, FileIdentity &identity);

// Whether the link at path is another user's than this process's and root's (why says so, for
// the skipped list); never on Windows, whose links only an administrator or a developer makes.
bool IsOtherUsersLink(const std::filesystem::path &path, std::string &why);

// Why other users could put files under the outputs' names in the folder (another user owns it,
// or others may write it), or "" where none can. On Windows its access list decides, as the
// output's own file is left to it.
std::string SharedFolderRefusal(const std::filesystem::path &folder);

// New files and folders get no more of other users' read and write rights than every regular
// file among the inputs ("-": standard input) has: the umask, on POSIX; Windows gives new files
// their folder's rights. Returns what to restore.
unsigned long LimitNewFileRightsToInputs(const std::vector<std::string> &inputs);
void RestoreNewFileRights(unsigned long former);

// Bytes of codePage from in onward converted to UTF-8 into out; false (in at the byte that
// stopped it) where a byte does not convert.
class CodePageConverter {
  public:
    CodePageConverter(int codePage, bool toUtf8);
    ~CodePageConverter();
    CodePageConverter(const CodePageConverter &) = delete;
    CodePageConverter &operator=(const CodePageConverter &) = delete;
    bool Run(const char *&in, std::size_t &inLeft, std::string &out);

  private:
    int codePage;
    bool toUtf8;
    void *handle = nullptr;
};

// Shows the roff page through man(1) where standard output is a terminal that has it; false
// where it did not (the caller prints the roff).
bool PageThroughMan(const std::string &roff);

// Catches SIGINT and SIGTERM (Ctrl-C, Ctrl-Break and a console's close on Windows) into
// Caught(), from then on.
void StartCatchingInterrupts();
int CaughtInterrupt();

}  // namespace vizizovive::tools::host

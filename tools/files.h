// The command's own files: read with shared access and written whole or not at all, with
// messages that name the file; "-" is standard input where a file is read and standard output
// where one is written.
#pragma once

#include <string>
#include <vector>

namespace vizizovive::tools {

// The name that stands for standard input or standard output.
constexpr char STANDARD_STREAM[] = "-";
bool IsStandardStream(const std::string &path);

// A file's bytes (standard input for "-"), read with shared access; a CommandError names the
// file (as what, e.g. "input file") and the system's reason when it cannot be read.
std::string ReadBytes(const std::string &path, const std::string &what = "file");

// The input file as the conversion reads it: its bytes up to the first zero byte; a
// CommandError as ReadBytes's.
std::string ReadInputText(const std::string &path);

// Writes the file whole or not at all, as the library writes its output, or all the bytes to
// standard output for "-"; a CommandError names it on failure.
void WriteBytes(const std::string &path, const std::string &bytes);

// A file the command reads or writes, and how the command line names it ("--key", "OUTPUT").
struct NamedFile {
    std::string path;
    std::string role;
};

// Refuses, before anything is written, a written file that is one of the files read, by any
// name or link (exit status 2); a read "-" is what standard input is redirected from. Standard
// output and files that do not exist yet are not compared.
void RefuseWritingOverReads(const std::vector<NamedFile> &reads,
                            const std::vector<NamedFile> &writes);

// At most one of the files read may be standard input.
void RefuseTwoStandardInputs(const std::vector<NamedFile> &reads);

// What ends a folder's name in a path: "/", and on Windows "\\" too; for a path's narrow or
// native characters.
template <class Character>
bool IsPathSeparator(Character c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

// New outputs no more readable than the inputs they hold: while the object lives, the process's
// umask also takes away every read or write bit of the group and others that one of the inputs
// lacks (a new output gets what the umask allows); the owner's bits and the search bits stay. Only
// regular files count: a pipe or a terminal has no readers to keep. The umask is the process's, so
// one scope serves all the conversions of a run.
class OutputModeLimit {
  public:
    explicit OutputModeLimit(const std::vector<std::string> &inputs);
    ~OutputModeLimit();
    OutputModeLimit(const OutputModeLimit &) = delete;
    OutputModeLimit &operator=(const OutputModeLimit &) = delete;

  private:
    unsigned long former;
};

// A private file (mode 0600, in the temporary folder) removed when the object goes: where the
// command turns standard input into a file for the library, or takes its output to copy to
// standard output.
class ScratchFile {
  public:
    ScratchFile();
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;
    ~ScratchFile();

    const std::string &Path() const { return path; }

  private:
    std::string path;
};

}  // namespace vizizovive::tools

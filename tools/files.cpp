#include "tools/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>

#include "conversion/command_face.h"
#include "tools/commands.h"

namespace vizizovive::tools {

namespace {

std::string ReadStandardInput(const std::string &what) {
    std::string bytes((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    if (std::cin.bad()) {
        throw CommandError(what + " on standard input: " + std::strerror(errno));
    }
    return bytes;
}

}  // namespace

bool IsStandardStream(const std::string &path) {
    return path == STANDARD_STREAM;
}

std::string ReadBytes(const std::string &path, const std::string &what) {
    if (IsStandardStream(path)) {
        return ReadStandardInput(what);
    }
    try {
        return face::ReadFileBytes(path, what);
    } catch (const face::FaceError &error) {
        throw CommandError(error.what());
    }
}

std::string ReadInputText(const std::string &path) {
    if (IsStandardStream(path)) {
        const std::string bytes = ReadStandardInput("input file");
        return bytes.substr(0, bytes.find('\0'));
    }
    try {
        return face::ReadInputText(path, "input file");
    } catch (const face::FaceError &error) {
        throw CommandError(error.what());
    }
}

void WriteBytes(const std::string &path, const std::string &bytes) {
    if (IsStandardStream(path)) {
        std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::cout.flush();
        if (!std::cout) {
            throw CommandError(std::string("standard output: ") + std::strerror(errno));
        }
        return;
    }
    try {
        face::WriteFileWhole(path, bytes);
    } catch (const face::FaceError &error) {
        throw CommandError(error.what());
    }
}

namespace {

// What a file that is read is, by its path or, for "-", by standard input (a file redirected
// there, "convert - in.txt < in.txt", is read as surely as one named).
bool StatusOfRead(const std::string &path, struct stat &status) {
    return IsStandardStream(path) ? ::fstat(STDIN_FILENO, &status) == 0
                                  : ::stat(path.c_str(), &status) == 0;
}

bool SameFile(const NamedFile &read, const std::string &written) {
    struct stat a {};
    struct stat b {};
    return StatusOfRead(read.path, a) && ::stat(written.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

}  // namespace

void RefuseWritingOverReads(const std::vector<NamedFile> &reads,
                            const std::vector<NamedFile> &writes) {
    for (const NamedFile &written : writes) {
        if (written.path.empty() || IsStandardStream(written.path)) {
            continue;
        }
        for (const NamedFile &read : reads) {
            if (!read.path.empty() && SameFile(read, written.path)) {
                const std::string readShown = IsStandardStream(read.path)
                                                  ? read.role + " on standard input"
                                                  : read.role + " file \"" + read.path + "\"";
                throw UsageError("the " + written.role + " \"" + written.path + "\" is the " +
                                 readShown + "; nothing was written (choose another " +
                                 written.role + ")");
            }
        }
    }
}

void RefuseTwoStandardInputs(const std::vector<NamedFile> &reads) {
    const NamedFile *first = nullptr;
    for (const NamedFile &read : reads) {
        if (IsStandardStream(read.path)) {
            if (first != nullptr) {
                throw UsageError("both " + first->role + " and " + read.role +
                                 " are standard input ('-'); only one can be");
            }
            first = &read;
        }
    }
}

OutputModeLimit::OutputModeLimit(const std::vector<std::string> &inputs) {
    mode_t allowed = 0777;
    for (const std::string &input : inputs) {
        struct stat status {};
        if (StatusOfRead(input, status) && S_ISREG(status.st_mode)) {
            allowed &= status.st_mode & 0777;
        }
    }
    // Only what other users may read or write is held back: the owner's bits, and the search
    // bits of the folders made meanwhile (the library's picture workspace, the output folders),
    // stay as the umask gives them, or the process could not use the folders it makes.
    constexpr mode_t OTHERS_READ_WRITE = S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
    const mode_t umaskNow = ::umask(0);
    former = umaskNow;
    ::umask(umaskNow | (~allowed & OTHERS_READ_WRITE));
}

OutputModeLimit::~OutputModeLimit() {
    ::umask(static_cast<mode_t>(former));
}

ScratchFile::ScratchFile() {
    std::error_code failed;
    std::string pattern =
        (std::filesystem::temp_directory_path(failed) / "vizizovive-XXXXXX").string();
    const int descriptor = failed ? -1 : ::mkstemp(&pattern[0]);
    if (descriptor < 0) {
        throw CommandError("cannot make a file in the temporary folder: " +
                           std::string(std::strerror(errno)) + " (TMPDIR chooses the folder)");
    }
    ::close(descriptor);
    path = pattern;
}

ScratchFile::~ScratchFile() {
    ::unlink(path.c_str());
}

}  // namespace vizizovive::tools

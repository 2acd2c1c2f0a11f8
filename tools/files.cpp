#include "tools/files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>

#include "conversion/command_face.h"
#include "tools/commands.h"
#include "tools/host_system.h"

namespace vizizovive::tools {

namespace {

std::string ReadStandardInput(const std::string &what) {
    // The extra parentheses make this a variable; without them it would declare a function.
    std::string bytes((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    if (std::cin.bad()) {
        throw CommandError(what + " on standard input: " + std::strerror(errno));
    }
    return bytes;
}

}  // namespace

bool IsStandardStream(const std::string &path) {
    // The comparison is exact, so a file really named "-" can be given as "./-".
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
        // The text ends at the first NUL byte; without one, find gives npos and substr keeps
        // everything.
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
        // Flushing first brings out errors of buffered output that the test below would otherwise
        // miss.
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

bool SameFile(const NamedFile &read, const std::string &written) {
    host::FileIdentity a;
    host::FileIdentity b;
    return host::IdentityOf(read.path, a) && host::IdentityOf(written, b) && a == b;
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
        // The first read would use up the stream and leave nothing for the second.
        if (IsStandardStream(read.path)) {
            if (first != nullptr) {
                throw UsageError("both " + first->role + " and " + read.role +
                                 " are standard input ('-'); only one can be");
            }
            first = &read;
        }
    }
}

OutputModeLimit::OutputModeLimit(const std::vector<std::string> &inputs)
    : former(host::LimitNewFileRightsToInputs(inputs)) {}

OutputModeLimit::~OutputModeLimit() {
    host::RestoreNewFileRights(former);
}

ScratchFile::ScratchFile() {
    std::error_code failed;
    std::string pattern =
        (std::filesystem::temp_directory_path(failed) / "vizizovive-XXXXXX").string();
    // mkstemp replaces the X letters in place and creates the file, so pattern must be writable
    // and then holds the real name, which path keeps for the destructor to remove.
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

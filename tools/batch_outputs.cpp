#include "tools/batch_outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "conversion/command_face.h"
#include "tools/commands.h"
#include "tools/files.h"
#include "tools/host_system.h"
#include "tools/sealinfo_layout.h"

namespace vizizovive::tools {

namespace fs = std::filesystem;

bool IsWholeOutput(const fs::path &output) {
    struct stat status {};
    if (::stat(output.string().c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size == 0) {
        return false;
    }
    try {
        const std::string text = face::DecodeBase64(ReadBytes(output.string(), "output"), "output");
        std::vector<Element> elements;
        return ReadSealInfoLayout(text, elements) && !elements.empty();
    } catch (const std::exception &) {
        return false;  // unreadable or not base64: not a whole output, so it is converted again
    }
}

namespace {

// A file made and removed in the folder: the one sure test that outputs can be written there.
void ProbeWriting(const fs::path &folder) {
    std::string probe = (folder / ".vizizovive-probe-XXXXXX").string();
    const int descriptor = ::mkstemp(&probe[0]);
    if (descriptor < 0) {
        throw RefusedError("output folder " + Quoted(folder) + " cannot be written: " +
                           std::strerror(errno) + "; nothing was converted");
    }
    ::close(descriptor);
    ::unlink(probe.c_str());
}

}  // namespace

// A folder that another user owns or that others may write: whoever may write it may put a link
// or a file under an output's name before the batch comes to it.
void RefuseSharedOutputFolder(const fs::path &folder) {
    const std::string refusal = host::SharedFolderRefusal(folder);
    if (!refusal.empty()) {
        throw RefusedError("output folder " + Quoted(folder) + " " + refusal +
                           "; nothing was converted (--allow-shared-output writes there)");
    }
}

void RequireWritableOutputFolder(const fs::path &folder, bool dryRun, bool allowShared) {
    struct stat status {};
    if (::stat(folder.string().c_str(), &status) == 0) {
        if (!S_ISDIR(status.st_mode)) {
            throw RefusedError("output folder " + Quoted(folder) +
                               " is not a folder; nothing was converted");
        }
        if (!allowShared) {
            RefuseSharedOutputFolder(folder);
        }
    } else if (dryRun) {
        return;
    } else {
        std::error_code failed;
        fs::create_directories(folder, failed);
        if (failed) {
            throw RefusedError("output folder " + Quoted(folder) +
                               " cannot be made: " + failed.message() + "; nothing was converted");
        }
    }
    if (!dryRun) {
        ProbeWriting(folder);
    }
}

// No two inputs may write one output. Only a list can ask for that: a folder walk gives every
// input a relative path of its own.
void RefuseSharedOutputs(const std::vector<Job> &jobs) {
    std::map<std::string, const Job *> byOutput;
    for (const Job &job : jobs) {
        const auto [other, fresh] = byOutput.emplace(job.output.lexically_normal().string(), &job);
        if (!fresh) {
            throw UsageError("the inputs " + Quoted(other->second->input) + " and " +
                             Quoted(job.input) + " would both write " + Quoted(job.output) +
                             "; nothing was converted");
        }
    }
}

// No output may be an input, by any name or link. Only outputs that exist can be, and every
// output lies below the output folder, so a new output folder needs no look at the inputs.
void RefuseOutputsThatAreInputs(const std::vector<Job> &jobs, const fs::path &outputFolder,
                                const std::vector<NamedFile> &otherReads) {
    std::error_code missing;
    if (!fs::exists(outputFolder, missing)) {
        return;
    }
    std::map<host::FileIdentity, const Job *> existingOutputs;
    for (const Job &job : jobs) {
        host::FileIdentity identity;
        if (host::IdentityOf(job.output.string(), identity)) {
            existingOutputs.emplace(identity, &job);
        }
    }
    const auto refuse = [&](const std::string &path, const std::string &what) {
        host::FileIdentity identity;
        if (path.empty() || IsStandardStream(path) || !host::IdentityOf(path, identity)) {
            return;
        }
        const auto found = existingOutputs.find(identity);
        if (found != existingOutputs.end()) {
            throw UsageError("the output " + Quoted(found->second->output) + " is " + what +
                             "; nothing was converted (choose an output folder outside the " +
                             "inputs)");
        }
    };
    for (const Job &job : jobs) {
        refuse(job.input.string(), "an input file");
    }
    for (const NamedFile &read : otherReads) {
        refuse(read.path, "the " + read.role + " file");
    }
}

}  // namespace vizizovive::tools

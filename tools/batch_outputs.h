// The outputs of vizizovive batch, checked before the first conversion: that the output folder
// can be written and is no one else's, that no two inputs write one output and no output is an
// input; and whether an output that is there is whole (for --skip-existing).
#pragma once

#include <filesystem>
#include <vector>

#include "tools/batch_inputs.h"
#include "tools/files.h"

namespace vizizovive::tools {

// Whether an existing output is whole merge data (base64 of a sealinfo document), which
// --skip-existing keeps.
bool IsWholeOutput(const std::filesystem::path &output);

// The output folder exists or can be made, and a file can be made in it; else a refusal that
// says why, before any conversion. With dryRun nothing is made.
// allowShared: the folder may belong to another user or be writable by others (whose links and
// files there the conversion still judges name by name); without it such a folder is refused.
void RequireWritableOutputFolder(const std::filesystem::path &folder, bool dryRun,
                                 bool allowShared);

// No two inputs may write one output. Only a list can ask for that: a folder walk gives every
// input a relative path of its own.
void RefuseSharedOutputs(const std::vector<Job> &jobs);

// No output may be an input, by any name or link.
// The same for the other files the batch reads (the key file, the list).
void RefuseOutputsThatAreInputs(const std::vector<Job> &jobs,
                                const std::filesystem::path &outputFolder,
                                const std::vector<NamedFile> &otherReads);

}  // namespace vizizovive::tools

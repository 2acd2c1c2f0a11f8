// The names of the files that an output is staged in before it replaces a former one. A name
// carries the identity of the process that made it, as a workspace's name does, so that a file
// that a killed process left (a whole output, deciphered) is known for one and removed by the
// next process of the user that stages a file in that folder.
#pragma once

#include <string>

namespace vizizovive::platform {

// A new unpredictable staged name of this process: ".vzv-<id>-<start>-<16 digits>.tmp".
std::string StagedFileName();

// Removes the staged files in the folder (held by descriptor) that this user's processes left
// when they ended without removing them; looks through each folder once in a process.
void RemoveStaleStagedFiles(int folder);

}  // namespace vizizovive::platform

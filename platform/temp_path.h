// The folder for temporary files.
#pragma once

#include <cstdint>

namespace vizizovive::platform {

// Writes the system's folder for temporary files, ending in a path
// separator and zero-terminated, into buffer and returns its length. When it does not fit in size
// bytes, the buffer is left as it was and the result is the size needed.
std::uint32_t GetTempDirectory(char *buffer, std::uint32_t size);

}  // namespace vizizovive::platform

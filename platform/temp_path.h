// The folder for temporary files.
#pragma once

#include <cstdint>

namespace vizizovive::platform {

// Writes the folder (this thread's own when one is set, else the system's), ending in a path
// separator and zero-terminated, into buffer and returns its length. When it does not fit in size
// bytes, the buffer is left as it was and the result is the size needed.
std::uint32_t GetTempDirectory(char *buffer, std::uint32_t size);

// For programs that link the library's code and convert on many threads at once: a folder,
// ending in a path separator, that this thread's conversions use for their temporary files
// instead of the system's, so that the threads do not queue on one folder's lock. The text is
// not copied: it must outlive the setting. Null restores the system's. The exported functions
// never set it.
void SetThreadTempFolder(const char *folder);

// The folder this thread set, or null.
const char *ThreadTempFolder();

}  // namespace vizizovive::platform

// The folder for temporary files.
#pragma once

#include <string>

namespace vizizovive::platform {

// The system's folder for temporary files, ending in a path separator: $TMPDIR, else /tmp, on
// POSIX; GetTempPath's folder on Windows, by its short name where the ANSI code page cannot
// hold its long one. Raises a PlatformError when the system names none.
std::string TemporaryFolder();

}  // namespace vizizovive::platform

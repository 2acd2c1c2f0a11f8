// Writing the output file whole or not at all.
#pragma once

#include <string>

namespace vizizovive {

// Writes text to a new file beside the file at path and moves it over that file once it is
// complete and closed. The new file keeps what callers rely on of the former one: its
// permission bits, owner and group (where the process may set them), and the symbolic links
// that lead to it. Something at path that is not a regular file (a device, a pipe) is written
// into as it is. On failure the file at path is left as it was and the new file is removed;
// the error, naming path, is raised.
void WriteFileWhole(const char *path, const std::string &text);

}  // namespace vizizovive

// Writing the output file whole or not at all.
#pragma once

#include <string>

namespace vizizovive {

// Writes text to a new file beside path and moves it over path once it is complete and closed.
// On failure the file at path is left as it was and the new file is removed; the error is
// raised.
void WriteFileWhole(const char *path, const std::string &text);

}  // namespace vizizovive

// The re-saver's files: the source read whole, the destination replaced whole. One side for
// POSIX, one for Windows.
#pragma once

#include <vector>

namespace vizizovive::handwrite {

using Bytes = std::vector<unsigned char>;

// False when path is not a regular file that can be read to its end.
bool ReadWhole(const char *path, Bytes &bytes);

// Writes bytes to a new file beside destination and moves it over destination; on failure the
// destination is as it was and the new file is gone.
bool ReplaceWhole(const char *destination, const Bytes &bytes);

}  // namespace vizizovive::handwrite

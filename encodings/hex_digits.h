// Bytes as uppercase hexadecimal digits, two per byte, the high digit first.
#pragma once

#include <cstddef>

namespace vizizovive {

// Writes 2 * length digits at out and returns the end of them.
char *WriteUpperHexDigits(const unsigned char *bytes, std::size_t length, char *out);

}  // namespace vizizovive

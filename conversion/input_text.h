// Reading the input file into the payload text.
#pragma once

#include <string>

namespace vizizovive {

// The file's bytes up to the first zero byte, if it holds one, into text; the file is read no
// further than a step past that byte, wherever it lies.
void ReadInputText(const char *path, std::string &text);

// Removes every CR LF pair in one pass from left to right; a lone CR or LF stays, so 13 13 10 10
// becomes 13 10.
void RemoveCrLfPairs(std::string &text);

}  // namespace vizizovive

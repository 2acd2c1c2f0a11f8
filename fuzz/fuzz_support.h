// What the fuzz targets share: the fixed test key and a scratch folder for their files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vizizovive::fuzzing {

// Sets a fixed key (the bytes (i * 7 + 3) mod 256) as the host's, once.
void UseTestKey();

// The producer's wrapping under that key: RC4, then base64.
std::string WrapWithTestKey(const std::string &plain);

// A folder of this process for input, output and temporary files, made once.
const std::string &ScratchFolder();

// Ends the run with a message when a property does not hold; libFuzzer keeps the input.
[[noreturn]] void Fail(const char *what);

}  // namespace vizizovive::fuzzing

// Where the library's own file lies, for settings kept beside it.
#pragma once

#include <string>

namespace vizizovive::platform {

// The folder of the module that holds this code, ending in a path separator; empty when the
// platform cannot tell.
std::string ModuleFolder();

}  // namespace vizizovive::platform

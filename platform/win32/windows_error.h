// The system's description of a Windows error code, as one line.
#pragma once

#include <string>

namespace vizizovive::platform {

std::string WindowsErrorText(unsigned long errorCode);

}  // namespace vizizovive::platform

#include "platform/temp_path.h"

#include <windows.h>

namespace vizizovive::platform {

std::uint32_t GetTempDirectory(char *buffer, std::uint32_t size) {
    return GetTempPathA(size, buffer);
}

}  // namespace vizizovive::platform

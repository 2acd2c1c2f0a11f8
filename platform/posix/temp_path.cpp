#include "platform/temp_path.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace vizizovive::platform {

std::uint32_t GetTempDirectory(char *buffer, std::uint32_t size) {
    const char *configured = std::getenv("TMPDIR");
    std::string folder = configured != nullptr && *configured != '\0' ? configured : "/tmp";
    if (folder.back() != '/') {
        folder += '/';
    }
    auto needed = static_cast<std::uint32_t>(folder.size() + 1);
    if (needed > size) {
        return needed;
    }
    std::memcpy(buffer, folder.c_str(), needed);
    return needed - 1;
}

}  // namespace vizizovive::platform

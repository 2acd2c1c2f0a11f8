/*
 * Picks the folder from the environment on each call and ends it with one separator.
 */
#include "platform/temp_path.h"

#include <cstdlib>

namespace vizizovive::platform {

std::string TemporaryFolder() {
    const char *configured = std::getenv("TMPDIR");
    std::string folder = configured != nullptr && *configured != '\0' ? configured : "/tmp";
    // An empty TMPDIR counts as unset, so back() has a character to read.
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

}  // namespace vizizovive::platform

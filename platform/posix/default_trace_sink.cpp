#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/trace.h"

namespace vizizovive::platform {

// The line and its terminator go out in one write, so lines of concurrent conversions never
// interleave on standard error.
void DefaultTraceSink(const char *line) {
    std::string text(line);
    text += '\n';
    const char *next = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(STDERR_FILENO, next, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
}

}  // namespace vizizovive::platform

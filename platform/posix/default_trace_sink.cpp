#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/trace.h"

namespace vizizovive::platform {

// The line and its terminator go out in one write, so lines of concurrent conversions never
// interleave on standard error. Nothing is allocated: the sink also reports a lack of memory.
void DefaultTraceSink(const char *line) {
    char terminator = '\n';
    iovec parts[2] = {{const_cast<char *>(line), std::strlen(line)}, {&terminator, 1}};
    int count = 2;
    iovec *next = parts;
    while (count > 0) {
        ssize_t written = ::writev(STDERR_FILENO, next, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        // A short write: go on from where it stopped.
        auto done = static_cast<std::size_t>(written);
        while (count > 0 && done >= next->iov_len) {
            done -= next->iov_len;
            ++next;
            --count;
        }
        if (count > 0) {
            next->iov_base = static_cast<char *>(next->iov_base) + done;
            next->iov_len -= done;
        }
    }
}

}  // namespace vizizovive::platform

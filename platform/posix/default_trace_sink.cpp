#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/trace.h"

namespace vizizovive::platform {

namespace {

// A library that hosts embed says nothing unless asked: the lines go to standard error only
// when VIZIZOVIVE_TRACE is "stderr". The variable is read for every line, so a host may set it
// at any time.
bool TraceToStandardError() {
    const char *setting = std::getenv(TRACE_VARIABLE);
    return setting != nullptr && std::strcmp(setting, "stderr") == 0;
}

}  // namespace

// The line and its terminator go out in one write, so lines of concurrent conversions never
// interleave on standard error. Nothing is allocated: the sink also reports a lack of memory.
void DefaultTraceSink(const char *line) {
    if (!TraceToStandardError()) {
        return;
    }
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

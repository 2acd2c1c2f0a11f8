#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/shown_text.h"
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

// Room for a trace line with every byte shown as \xNN, and its line end.
constexpr std::size_t TRACE_SHOWN_ROOM = 4 * 1024 + 1;

// Writes all count bytes; a short write goes on from where it stopped.
void WriteAll(const char *bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(STDERR_FILENO, bytes, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

}  // namespace

// The line is shown as text for a terminal (platform/shown_text.h), so that a path holding a
// line break or a terminal's control sequence cannot forge a line. The line and its terminator
// go out in one write, so lines of concurrent conversions never interleave on standard error (a
// line longer than the room goes in pieces). Nothing is allocated: the sink also reports a
// lack of memory.
void DefaultTraceSink(const char *line) {
    if (!TraceToStandardError()) {
        return;
    }
    const std::size_t length = std::strlen(line);
    char shown[TRACE_SHOWN_ROOM];
    std::size_t used = 0;
    for (std::size_t at = 0; at < length;) {
        if (used + SHOWN_CHARACTER_ROOM > sizeof shown - 1) {
            WriteAll(shown, used);
            used = 0;
        }
        std::size_t shownLength = 0;
        at += ShowCharacter(line, length, at, shown + used, shownLength);
        used += shownLength;
    }
    shown[used++] = '\n';
    WriteAll(shown, used);
}

}  // namespace vizizovive::platform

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

// Room for a trace line with every byte shown as \xNN, and its line end.
constexpr std::size_t TRACE_SHOWN_ROOM = 4 * 1024 + 1;

bool IsControlByte(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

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

// Control bytes are shown as \xNN, so that a path holding a line break cannot forge a line. The
// line and its terminator go out in one write, so lines of concurrent conversions never
// interleave on standard error (a line longer than the room goes in pieces). Nothing is
// allocated: the sink also reports a lack of memory.
void DefaultTraceSink(const char *line) {
    if (!TraceToStandardError()) {
        return;
    }
    static const char HEX_DIGITS[] = "0123456789abcdef";
    char shown[TRACE_SHOWN_ROOM];
    std::size_t used = 0;
    for (const char *next = line;; ++next) {
        const auto byte = static_cast<unsigned char>(*next);
        if (byte == 0 || used + 4 > sizeof shown - 1) {
            if (byte == 0) {
                shown[used++] = '\n';
            }
            WriteAll(shown, used);
            used = 0;
            if (byte == 0) {
                return;
            }
        }
        if (IsControlByte(byte)) {
            shown[used++] = '\\';
            shown[used++] = 'x';
            shown[used++] = HEX_DIGITS[byte >> 4];
            shown[used++] = HEX_DIGITS[byte & 15];
        } else {
            shown[used++] = static_cast<char>(byte);
        }
    }
}

}  // namespace vizizovive::platform

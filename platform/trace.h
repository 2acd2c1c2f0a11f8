// The debug-output channel. Every call writes one whole trace line, without a terminator.
#pragma once

namespace vizizovive::platform {

using TraceSink = void (*)(const char *line);

void WriteTraceLine(const char *line);

// Replaces the sink for the whole process; a null sink restores the platform default.
void SetTraceSink(TraceSink sink);

// The platform's own sink: standard error on POSIX, the debugger output on Windows.
void DefaultTraceSink(const char *line);

}  // namespace vizizovive::platform

// The debug-output channel. Every call writes one whole trace line, without a terminator.
#pragma once

namespace vizizovive::platform {

using TraceSink = void (*)(const char *line);

void WriteTraceLine(const char *line);

// Replaces the sink for the whole process; a null sink restores the platform default.
void SetTraceSink(TraceSink sink);

// The platform's own sink: the debugger output on Windows; on POSIX nothing, or standard error
// when the environment variable VIZIZOVIVE_TRACE is "stderr".
void DefaultTraceSink(const char *line);

constexpr char TRACE_VARIABLE[] = "VIZIZOVIVE_TRACE";

}  // namespace vizizovive::platform

/*
 * Hands trace lines to the debugger, adding no line end.
 */
#include <windows.h>

#include "platform/trace.h"

namespace vizizovive::platform {

void DefaultTraceSink(const char *line) {
    OutputDebugStringA(line);
}

}  // namespace vizizovive::platform

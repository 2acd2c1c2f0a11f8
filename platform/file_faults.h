// A seam for testing how every caller copes with failing file operations, in the way trusted C
// libraries test themselves: a hook, set only by tests, is asked before each file operation and
// can make it fail as if the system had refused it.
#pragma once

#include "platform/error.h"

namespace vizizovive::platform {

// Returns true to make the operation on path fail.
using FileFaultHook = bool (*)(FileOperation operation, const char *path);

// Sets the hook for the process; null (the default) lets every operation through.
void SetFileFaultHook(FileFaultHook hook);

// Asked by the file layer before each operation.
bool FileFaultInjected(FileOperation operation, const char *path);

// The reason given for an injected failure.
constexpr char INJECTED_FAULT_REASON[] = "injected file fault";

}  // namespace vizizovive::platform

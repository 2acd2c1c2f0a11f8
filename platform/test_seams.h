// The seams through which tests make the file and GUID services fail and put a re-saver of
// their own in HandWriteDll's place. Only the test build (VIZIZOVIVE_TEST_SEAMS) has them; the
// shipped libraries get the no-op forms below, which the compiler removes, so they hold no
// hook, no setter and none of the seams' texts.
#pragma once

#include <string>

#include "HandWriteDll.h"
#include "platform/error.h"

namespace vizizovive::platform {

using GifResaver = int(HW_CALL *)(const char *source, const char *destination);

#ifdef VIZIZOVIVE_TEST_SEAMS

// Returns true to make the operation on path fail.
using FileFaultHook = bool (*)(FileOperation operation, const char *path);
// While it returns true, CreateGuid fails as the system's service can.
using GuidFaultHook = bool (*)();

// Each sets its seam for the process; null (the default) restores the real service.
void SetFileFaultHook(FileFaultHook hook);
void SetGuidFaultHook(GuidFaultHook hook);
void SetGifResaver(GifResaver resaver);
// The folder of the system's configuration in which a key file is looked for (the build's own
// where null).
void SetSystemKeyFolder(const char *folder);

// The reason given for an injected failure.
constexpr char INJECTED_FAULT_REASON[] = "injected file fault";

bool FileFaultInjected(FileOperation operation, const char *path);
bool GuidFaultInjected();
GifResaver ActiveGifResaver();
const char *ActiveSystemKeyFolder(const char *built);

#else

inline bool FileFaultInjected(FileOperation, const char *) {
    return false;
}
inline bool GuidFaultInjected() {
    return false;
}
inline GifResaver ActiveGifResaver() {
    return &SaveGifAsGif;
}
inline const char *ActiveSystemKeyFolder(const char *built) {
    return built;
}

#endif

// Asked by the file layer before each operation: raises the failure the hook asks for, naming
// shownPath as the real failure would.
inline void RaiseIfFaultInjected(FileOperation operation, const char *path,
                                 const std::string &shownPath) {
#ifdef VIZIZOVIVE_TEST_SEAMS
    if (FileFaultInjected(operation, path)) {
        throw FileError(operation, shownPath, INJECTED_FAULT_REASON);
    }
#else
    (void)operation;
    (void)path;
    (void)shownPath;
#endif
}

}  // namespace vizizovive::platform

#include "platform/temp_path.h"

namespace vizizovive::platform {

namespace {

// A plain pointer: a thread-local object with a destructor is not safe at thread exit in every
// runtime the library is built for (MinGW's emulated thread-local storage may be gone first).
thread_local const char *threadFolder = nullptr;

}  // namespace

void SetThreadTempFolder(const char *folder) {
    threadFolder = folder;
}

const char *ThreadTempFolder() {
    return threadFolder;
}

}  // namespace vizizovive::platform

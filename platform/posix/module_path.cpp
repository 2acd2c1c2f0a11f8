/*
 * Finds the folder of the binary that holds this code by asking the dynamic linker, with the
 * running executable's path as the fallback.
 */
#include "platform/module_path.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/file.h"

namespace vizizovive::platform {

namespace {

std::string ExecutablePath() {
    char buffer[PATH_MAX];
    // readlink writes no terminator, so the returned length bounds the string; a failure gives an
    // empty path.
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

std::string ModuleFolder() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void *>(&ModuleFolder), &info) == 0 ||
        info.dli_fname == nullptr || *info.dli_fname == '\0') {
        return FolderOfPath(ExecutablePath());
    }
    char resolved[PATH_MAX];
    // Resolving links gives the real file's folder, not the link's; on failure the linker's own
    // name serves.
    if (::realpath(info.dli_fname, resolved) != nullptr) {
        return FolderOfPath(resolved);
    }
    return FolderOfPath(info.dli_fname);
}

}  // namespace vizizovive::platform

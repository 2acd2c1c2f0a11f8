#include "platform/temp_path.h"

namespace vizizovive::platform {

namespace {

std::string &ThisThreadsFolder() {
    thread_local std::string folder;
    return folder;
}

}  // namespace

void SetThreadTempFolder(const std::string &folder) {
    ThisThreadsFolder() = folder;
}

const std::string &ThreadTempFolder() {
    return ThisThreadsFolder();
}

}  // namespace vizizovive::platform

#include "platform/test_seams.h"

#include <atomic>

namespace vizizovive::platform {

namespace {

// One hook of each kind for the process, read on every use.
template <typename Hook>
struct Seam {
    std::atomic<Hook> hook{nullptr};
    // Pairs with the acquire in Get: a thread that sees the new hook also sees what was written
    // before it was set.
    void Set(Hook value) { hook.store(value, std::memory_order_release); }
    Hook Get() const { return hook.load(std::memory_order_acquire); }
};

Seam<FileFaultHook> fileFaults;
Seam<GuidFaultHook> guidFaults;
Seam<GifResaver> gifResaver;
Seam<const char *> systemKeyFolder;

}  // namespace

void SetFileFaultHook(FileFaultHook hook) {
    fileFaults.Set(hook);
}

void SetGuidFaultHook(GuidFaultHook hook) {
    guidFaults.Set(hook);
}

void SetGifResaver(GifResaver resaver) {
    gifResaver.Set(resaver);
}

bool FileFaultInjected(FileOperation operation, const char *path) {
    // One load serves both test and call, so a concurrent reset cannot slip a null between them.
    const FileFaultHook hook = fileFaults.Get();
    return hook != nullptr && hook(operation, path);
}

bool GuidFaultInjected() {
    const GuidFaultHook hook = guidFaults.Get();
    return hook != nullptr && hook();
}

void SetSystemKeyFolder(const char *folder) {
    systemKeyFolder.Set(folder);
}

const char *ActiveSystemKeyFolder(const char *built) {
    const char *folder = systemKeyFolder.Get();
    return folder != nullptr ? folder : built;
}

GifResaver ActiveGifResaver() {
    const GifResaver resaver = gifResaver.Get();
    return resaver != nullptr ? resaver : &SaveGifAsGif;
}

}  // namespace vizizovive::platform

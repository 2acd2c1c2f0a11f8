#include "conversion/scratch.h"

namespace vizizovive {

namespace {

struct ThreadScratch {
    ConversionScratch buffers;
    bool leased = false;
};

#ifdef _WIN32
// MinGW's emulated thread-local storage may be released before the destructors of thread-local
// objects run at thread exit, so on Windows no buffers outlive a conversion: each lease has its
// own, as if the thread's were always in use.
ThreadScratch *ThisThreadScratch() {
    return nullptr;
}
#else
ThreadScratch *ThisThreadScratch() {
    thread_local ThreadScratch scratch;
    return &scratch;
}
#endif

}  // namespace

void ReleaseScratch(std::string &buffer) {
    if (buffer.capacity() > SCRATCH_KEPT_CAPACITY) {
        std::string().swap(buffer);
    }
}

ScratchLease::ScratchLease() {
    ThreadScratch *thread = ThisThreadScratch();
    leasedThreads = thread != nullptr && !thread->leased;
    buffers = leasedThreads ? &thread->buffers : &own;
    if (leasedThreads) {
        thread->leased = true;
    }
}

ScratchLease::~ScratchLease() {
    for (std::string *buffer : {&buffers->input, &buffers->record, &buffers->picture,
                                &buffers->document, &buffers->output}) {
        ReleaseScratch(*buffer);
    }
    if (leasedThreads) {
        ThisThreadScratch()->leased = false;
    }
}

}  // namespace vizizovive

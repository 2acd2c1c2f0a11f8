#include "conversion/scratch.h"

namespace vizizovive {

namespace {

struct ThreadScratch {
    ConversionScratch buffers;
    bool leased = false;
};

ThreadScratch &ThisThreadScratch() {
    thread_local ThreadScratch scratch;
    return scratch;
}

}  // namespace

void ReleaseScratch(std::string &buffer) {
    if (buffer.capacity() > SCRATCH_KEPT_CAPACITY) {
        std::string().swap(buffer);
    }
}

ScratchLease::ScratchLease() {
    ThreadScratch &thread = ThisThreadScratch();
    leasedThreads = !thread.leased;
    buffers = leasedThreads ? &thread.buffers : &own;
    thread.leased = true;
}

ScratchLease::~ScratchLease() {
    for (std::string *buffer : {&buffers->input, &buffers->record, &buffers->picture,
                                &buffers->document, &buffers->output}) {
        ReleaseScratch(*buffer);
    }
    if (leasedThreads) {
        ThisThreadScratch().leased = false;
    }
}

}  // namespace vizizovive

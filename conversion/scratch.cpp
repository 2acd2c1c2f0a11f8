#include "conversion/scratch.h"

#include <memory>
#include <mutex>
#include <vector>

#include "secrets/secret_memory.h"
#include "platform/lock.h"

namespace vizizovive {

namespace {

// The buffers that no conversion holds now. A process-wide pool rather than a thread-local
// object: a thread-local object with a destructor would keep the library mapped after the
// host's dlclose on a thread that converted, and MinGW's emulated thread-local storage may be
// gone before such destructors run. The pool goes when the library is unloaded.
struct ScratchPool {
    platform::Lock lock;
    std::vector<std::unique_ptr<ConversionScratch>> idle;
};

ScratchPool &TheScratchPool() {
    static ScratchPool pool;
    return pool;
}

// Made while the library loads, never at first use on a converting thread: see "Process-wide
// objects" in CONTRIBUTING.md.
const bool scratchPoolMadeAtLoad = (TheScratchPool(), true);

std::unique_ptr<ConversionScratch> TakeScratch() {
    ScratchPool &pool = TheScratchPool();
    {
        std::lock_guard<platform::Lock> guard(pool.lock);
        if (!pool.idle.empty()) {
            std::unique_ptr<ConversionScratch> taken = std::move(pool.idle.back());
            pool.idle.pop_back();
            return taken;
        }
    }
    return std::make_unique<ConversionScratch>();
}

// A pool that cannot grow for want of memory lets the buffers go instead.
void GiveBackScratch(std::unique_ptr<ConversionScratch> buffers) noexcept {
    ScratchPool &pool = TheScratchPool();
    std::lock_guard<platform::Lock> guard(pool.lock);
    try {
        pool.idle.push_back(std::move(buffers));
    } catch (const std::bad_alloc &) {
        return;
    }
}

}  // namespace

// Past its text a buffer holds zeros (see scratch.h): only its text is wiped.
void ShrinkOversized(std::string &buffer) {
    if (buffer.capacity() > SCRATCH_KEPT_CAPACITY) {
        // What it held may be deciphered: wiped before the memory goes back to the heap.
        WipeSecret(&buffer[0], buffer.size());
        std::string().swap(buffer);
    }
}

#ifdef VIZIZOVIVE_TEST_SEAMS
void LookAtIdleScratch(void (*look)(const char *memory, std::size_t capacity, void *context),
                       void *context) {
    ScratchPool &pool = TheScratchPool();
    std::lock_guard<platform::Lock> guard(pool.lock);
    for (const std::unique_ptr<ConversionScratch> &idle : pool.idle) {
        for (int i = 0; i < ConversionScratch::BUFFERS; ++i) {
            const std::string &buffer = *idle->Buffer(i);
            look(buffer.data(), buffer.capacity(), context);
        }
    }
}
#endif

ScratchLease::ScratchLease() : buffers(TakeScratch()) {}

void ScratchLease::NoteInputText() {
    buffers->inputTextMemory = buffers->text.data();
    buffers->inputTextLength = buffers->text.size();
}

// What a conversion leaves in its buffers (the deciphered record, the picture, the document
// and the last piece of its base64 text) is wiped as it ends, as far as it wrote: the text of
// each, and the input text's buffer as far as the input reached where the record in its place
// is shorter (the zeros that its growth back to that length writes are the wipe). A buffer keeps
// its length, so the next conversion's text fits in it without a fill first.
ScratchLease::~ScratchLease() {
    std::string &text = buffers->text;
    const std::size_t textReach =
        buffers->inputTextMemory == text.data() ? buffers->inputTextLength : 0;
    buffers->inputTextMemory = nullptr;
    buffers->inputTextLength = 0;
    for (int i = 0; i < ConversionScratch::BUFFERS; ++i) {
        std::string &buffer = *buffers->Buffer(i);
        WipeSecret(&buffer[0], buffer.size());
        if (&buffer == &text && textReach > text.size()) {
            text.resize(textReach);
        }
        ShrinkOversized(buffer);
    }
    GiveBackScratch(std::move(buffers));
}

}  // namespace vizizovive

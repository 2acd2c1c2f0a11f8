#include "secrets/secret_memory.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/large_pages.h"
#include "platform/lock.h"
#include "platform/locked_memory.h"

namespace vizizovive {

// The text is wiped where it lies; the growth to its capacity then writes zeros over the rest,
// so that every byte is written once.
void WipeString(std::string &text) {
    WipeSecret(&text[0], text.size());
    text.resize(text.capacity());
}

void MakeRoomFor(std::string &buffer, std::size_t length) {
    if (length <= buffer.capacity()) {
        return;
    }
    std::string larger;
    platform::ReserveFreshRoom(larger, length);
    WipeString(buffer);
    buffer.swap(larger);
}

namespace {

// Secrets up to this size (a key, a conversion's copy of it) take a slot of a shared page; a
// conversion then needs no system call for its key.
constexpr std::size_t SECRET_SLOT_SIZE = 512;
// Larger secrets (a keystream and its object) come and go with each new key; so many of their
// wiped regions are kept for the next ones, already locked and faulted in.
constexpr std::size_t SECRET_SPARE_REGIONS = 4;
// A larger region (a large record's keystream past the kept part) goes back to the system: kept,
// it would stay pinned for a record of its very size.
constexpr std::size_t SECRET_SPARE_LARGEST = 1024 * 1024;

}  // namespace

// The shared pages, cut in slots, and the wiped regions kept for larger secrets. They are given
// back when the library is unloaded, by which time every slot has been wiped and returned.
class SecretSlots {
  public:
    // Room for the spares is made once, so that keeping one never needs memory.
    SecretSlots() { spares.reserve(SECRET_SPARE_REGIONS); }

    ~SecretSlots() {
        for (void *page : pages) {
            platform::FreeLockedPages(page, platform::LockedPageSize());
        }
        for (const Region &spare : spares) {
            platform::FreeLockedPages(spare.memory, spare.size);
        }
    }

    // A kept region of this size, or null.
    void *TakeSpare(std::size_t size) {
        std::lock_guard<platform::Lock> guard(lock);
        for (std::size_t i = 0; i < spares.size(); ++i) {
            if (spares[i].size == size) {
                void *memory = spares[i].memory;
                spares.erase(spares.begin() + static_cast<std::ptrdiff_t>(i));
                return memory;
            }
        }
        return nullptr;
    }

    // Keeps a wiped region; false when it is too large or there is no room for it.
    bool KeepSpare(void *memory, std::size_t size) {
        std::lock_guard<platform::Lock> guard(lock);
        if (size > SECRET_SPARE_LARGEST || spares.size() >= SECRET_SPARE_REGIONS) {
            return false;
        }
        spares.push_back({memory, size});
        return true;
    }

    void *Take() {
        std::lock_guard<platform::Lock> guard(lock);
        if (free.empty()) {
            AddPage();
        }
        void *slot = free.back();
        free.pop_back();
        return slot;
    }

    // The slot comes back wiped.
    void Give(void *slot) {
        std::lock_guard<platform::Lock> guard(lock);
        free.push_back(slot);
    }

  private:
    // Room in both lists is made first, so that a page, once there, is never lost.
    void AddPage() {
        const std::size_t pageSize = platform::LockedPageSize();
        pages.reserve(pages.size() + 1);
        free.reserve(free.size() + pageSize / SECRET_SLOT_SIZE);
        void *page = platform::AllocateLockedPages(pageSize);
        pages.push_back(page);
        for (std::size_t offset = 0; offset + SECRET_SLOT_SIZE <= pageSize;
             offset += SECRET_SLOT_SIZE) {
            free.push_back(static_cast<unsigned char *>(page) + offset);
        }
    }

    struct Region {
        void *memory;
        std::size_t size;
    };

    platform::Lock lock;
    std::vector<void *> pages;
    std::vector<void *> free;
    std::vector<Region> spares;
};

SecretSlots &TheSecretSlots() {
    static SecretSlots slots;
    return slots;
}

namespace {

// Made while the library loads, never at first use on a converting thread: see "Process-wide
// objects" in CONTRIBUTING.md.
const bool secretSlotsMadeAtLoad = (TheSecretSlots(), true);

}  // namespace

void *AllocateSecret(std::size_t size) {
    if (size <= SECRET_SLOT_SIZE) {
        return TheSecretSlots().Take();
    }
    void *spare = TheSecretSlots().TakeSpare(size);
    return spare != nullptr ? spare : platform::AllocateLockedPages(size);
}

void FreeSecret(void *memory, std::size_t size, std::size_t written) {
    if (memory == nullptr) {
        return;
    }
    if (size <= SECRET_SLOT_SIZE) {
        WipeSecret(memory, SECRET_SLOT_SIZE);
        TheSecretSlots().Give(memory);
        return;
    }
    WipeSecret(memory, written < size ? written : size);
    if (!TheSecretSlots().KeepSpare(memory, size)) {
        platform::FreeLockedPages(memory, size);
    }
}

SecretBytes::SecretBytes(std::size_t size)
    : bytes(static_cast<unsigned char *>(AllocateSecret(size))), length(size), written(size) {}

SecretBytes::~SecretBytes() {
    FreeSecret(bytes, length, written);
}

}  // namespace vizizovive

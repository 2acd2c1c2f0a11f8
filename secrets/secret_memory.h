// Where every secret lives: the host's key, a key read from a file, the conversion's copy of
// the key, the kept keystream with its key schedule and RC4 state. Their memory is kept out of
// core dumps and locked in memory where the system permits, and wiped when it is let go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "secrets/wipe.h"

namespace vizizovive {

// Wipes all of a string's buffer, what lies beyond its length included (an earlier, longer
// text), and leaves it that long, all zeros, keeping its memory.
void WipeString(std::string &text);

// Makes room for length bytes in buffer, whose text is then not needed: one that must grow takes
// exactly that much (a string that grows would double its capacity, and a buffer that held
// secrets is wiped over all of it), and what the smaller buffer held is wiped before its memory
// goes back to the heap, where growing a string leaves it as it was.
void MakeRoomFor(std::string &buffer, std::size_t length);

// Bytes of locked memory, zero-filled, wiped when they go. Small ones share pages, which are
// kept for the next secret of their size rather than given back.
class SecretBytes {
  public:
    explicit SecretBytes(std::size_t size);
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;
    ~SecretBytes();

    unsigned char *Data() { return bytes; }
    const unsigned char *Data() const { return bytes; }
    std::size_t Size() const { return length; }

    // Only the first count bytes were ever written: only they are wiped when the bytes go (the
    // rest of a large secret's pages were never touched, and wiping them would fault them in).
    void SetWritten(std::size_t count) { written = count < length ? count : length; }

  private:
    unsigned char *bytes;
    std::size_t length;
    std::size_t written;
};

// The shared pages of small secrets. An object with static storage that keeps a secret calls
// this in its constructor, so that the pages are made before it and go after it.
class SecretSlots;
SecretSlots &TheSecretSlots();

// Locked, wiped memory for any secret object (std::allocate_shared). FreeSecret wipes the first
// written bytes (all of them unless told fewer) before the memory goes.
void *AllocateSecret(std::size_t size);
void FreeSecret(void *memory, std::size_t size, std::size_t written = SIZE_MAX);

template <class T>
struct SecretAllocator {
    using value_type = T;
    SecretAllocator() = default;
    template <class U>
    SecretAllocator(const SecretAllocator<U> &) {}
    T *allocate(std::size_t count) { return static_cast<T *>(AllocateSecret(count * sizeof(T))); }
    void deallocate(T *memory, std::size_t count) { FreeSecret(memory, count * sizeof(T)); }
    template <class U>
    bool operator==(const SecretAllocator<U> &) const {
        return true;
    }
    template <class U>
    bool operator!=(const SecretAllocator<U> &) const {
        return false;
    }
};

}  // namespace vizizovive

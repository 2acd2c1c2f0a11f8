// The re-saver's bytes of a picture.
#pragma once

#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "handwrite/room_pool.h"
#include "secrets/wipe.h"

namespace vizizovive::handwrite {

// Makes new elements without a value: a file's bytes are read straight over the room made for
// them, which need not be zero-filled first. The room holds the deciphered picture, hidden data
// and all, or its re-saved bytes: it is whole pages of its own, kept out of core dumps and out
// of swap where the system permits, and wiped before it goes (a vector that grows lets each
// former room go).
template <typename T>
struct UnfilledAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UnfilledAllocator<U>;
    };
    UnfilledAllocator() = default;
    template <typename U>
    UnfilledAllocator(const UnfilledAllocator<U> &) noexcept {}
    template <typename U>
    void construct(U *place) noexcept {
        ::new (static_cast<void *>(place)) U;
    }
    template <typename U, typename... Arguments>
    void construct(U *place, Arguments &&...arguments) {
        ::new (static_cast<void *>(place)) U(std::forward<Arguments>(arguments)...);
    }
    T *allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) {
            throw std::bad_alloc();
        }
        return static_cast<T *>(TakeRoom(count * sizeof(T)));
    }
    void deallocate(T *room, std::size_t count) noexcept {
        WipeSecret(room, count * sizeof(T));
        GiveBackRoom(room, count * sizeof(T));
    }
};

using Bytes = std::vector<unsigned char, UnfilledAllocator<unsigned char>>;

// A room of a fixed size for pieces of the picture, in pages as a Bytes' room is. Only as much
// as was ever written is wiped when it goes: the rest was never touched, and wiping it would
// fault it in.
class PictureRoom {
  public:
    explicit PictureRoom(std::size_t size)
        : room(static_cast<unsigned char *>(TakeRoom(size))), size(size) {}
    PictureRoom(const PictureRoom &) = delete;
    PictureRoom &operator=(const PictureRoom &) = delete;
    ~PictureRoom() {
        WipeSecret(room, written);
        GiveBackRoom(room, size);
    }
    unsigned char *Data() { return room; }
    std::size_t Size() const { return size; }
    // The first count bytes now hold picture bytes.
    void Written(std::size_t count) { written = count > written ? count : written; }

  private:
    unsigned char *room;
    std::size_t size;
    std::size_t written = 0;
};

}  // namespace vizizovive::handwrite

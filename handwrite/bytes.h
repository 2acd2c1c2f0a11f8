// The re-saver's bytes of a picture.
#pragma once

#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "secrets/wipe.h"

namespace vizizovive::handwrite {

// Makes new elements without a value: a file's bytes are read straight over the room made for
// them, which need not be zero-filled first. The room is wiped before it goes back to the heap:
// it holds the deciphered picture, hidden data and all, or its re-saved bytes (a vector that
// grows lets each former room go).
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
    void deallocate(T *room, std::size_t count) noexcept {
        WipeSecret(room, count * sizeof(T));
        std::allocator<T>::deallocate(room, count);
    }
};

using Bytes = std::vector<unsigned char, UnfilledAllocator<unsigned char>>;

}  // namespace vizizovive::handwrite

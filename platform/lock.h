// A lock for the library's process-wide state, usable with std::lock_guard.
//
// On Windows it is an SRW lock, which asks nothing of the system and leaves nothing behind: the
// compiler's own std::mutex there makes a semaphore when it is first taken that nothing ever
// closes, so every load and unload of the DLL would leave one for each lock. Elsewhere it is
// std::mutex.
#pragma once

#ifdef _WIN32
namespace vizizovive::platform {

class Lock {
  public:
    Lock() = default;
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;

    void lock();
    void unlock();

  private:
    void *srwLock = nullptr;  // an SRWLOCK, which is one pointer; all zeros is its initial state
};

}  // namespace vizizovive::platform
#else
#include <mutex>

namespace vizizovive::platform {
using Lock = std::mutex;
}  // namespace vizizovive::platform
#endif

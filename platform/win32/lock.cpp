#include "platform/lock.h"

#include <windows.h>

namespace vizizovive::platform {

static_assert(sizeof(SRWLOCK) == sizeof(void *), "an SRWLOCK is one pointer");

// lock and unlock are what std::lock_guard calls.
// cppcheck-suppress unusedFunction
void Lock::lock() {
    AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&srwLock));
}

// cppcheck-suppress unusedFunction
void Lock::unlock() {
    ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&srwLock));
}

}  // namespace vizizovive::platform

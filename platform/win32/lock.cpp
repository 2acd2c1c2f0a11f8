/*
 * Takes and releases a Windows slim lock in exclusive mode only.
 */
#include "platform/lock.h"

#include <windows.h>

namespace vizizovive::platform {

static_assert(sizeof(SRWLOCK) == sizeof(void *), "an SRWLOCK is one pointer");

// Not recursive: a thread that already holds it would deadlock here.
void Lock::lock() {
    AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&srwLock));
}

void Lock::unlock() {
    ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&srwLock));
}

}  // namespace vizizovive::platform

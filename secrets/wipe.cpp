#include "secrets/wipe.h"

#include <cstring>

namespace vizizovive {

// The barrier tells the compiler the zeros are read, so it keeps the memset; without one, each
// byte is written through a volatile pointer.
void WipeSecret(void *data, std::size_t length) {
    if (length == 0) {
        return;
    }
#if defined(__GNUC__) || defined(__clang__)
    std::memset(data, 0, length);
    __asm__ __volatile__("" : : "r"(data) : "memory");
#else
    volatile unsigned char *bytes = static_cast<volatile unsigned char *>(data);
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] = 0;
    }
#endif
}

}  // namespace vizizovive

#include "platform/random.h"

#include <objbase.h>

#include <cstring>

namespace vizizovive::platform {

// CoCreateGuid makes version 4 GUIDs from the system's cryptographic generator and needs no
// initialised COM; of each GUID the 15 bytes that hold no version or variant bits are taken.
Status FillRandom(unsigned char *bytes, std::size_t count) {
    std::size_t got = 0;
    while (got < count) {
        GUID made;
        if (FAILED(CoCreateGuid(&made))) {
            return {STATUS_REFUSED, "the system gives no random bits", 0};
        }
        unsigned char raw[sizeof made];
        std::memcpy(raw, &made, sizeof raw);
        for (std::size_t i = 0; i < sizeof raw && got < count; ++i) {
            if (i != 7 && i != 8) {
                bytes[got++] = raw[i];
            }
        }
    }
    return {};
}

}  // namespace vizizovive::platform

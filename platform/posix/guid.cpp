#include "platform/guid.h"
#include "platform/random.h"
#include "platform/test_seams.h"

namespace vizizovive::platform {

// A random (version 4) GUID from one getrandom call: the three leading parts are read
// big-endian, then the eight single bytes, with the version and variant bits set.
Status CreateGuid(Guid &guid) {
    if (GuidFaultInjected()) {
        return {STATUS_REFUSED, "no GUID could be made", 0};
    }
    unsigned char bytes[16];
    const Status random = FillRandom(bytes, sizeof bytes);
    if (!random.Ok()) {
        return random;
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    guid.data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                 (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
    guid.data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    guid.data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) {
        guid.data4[i] = bytes[8 + i];
    }
    return {};
}

}  // namespace vizizovive::platform

#include "platform/guid.h"
#include "platform/test_seams.h"

#include <uuid/uuid.h>

namespace vizizovive::platform {

// libuuid's bytes are the GUID in network order: the three leading parts big-endian, then the
// eight single bytes.
bool CreateGuid(Guid &guid) {
    if (GuidFaultInjected()) {
        return false;
    }
    uuid_t bytes;
    uuid_generate_random(bytes);
    guid.data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                 (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
    guid.data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    guid.data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) {
        guid.data4[i] = bytes[8 + i];
    }
    return true;
}

}  // namespace vizizovive::platform

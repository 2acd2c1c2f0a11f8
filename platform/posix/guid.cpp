#include "platform/guid.h"

#include <cstring>

#include "platform/random.h"
#include "platform/test_seams.h"
#include "platform/workspace.h"

namespace vizizovive::platform {

namespace {

constexpr std::size_t GUID_BYTES = 16;
// A thread draws the random bits of so many GUIDs in one system call.
constexpr std::size_t GUIDS_A_DRAW = 16;

// A thread's random bits for its next GUIDs, and the process that drew them: a child of fork
// starts as a copy of its parent's thread and must not make the GUIDs its parent will make.
// Plain data, so that the thread-local object has nothing to destroy.
struct GuidBits {
    unsigned char bytes[GUID_BYTES * GUIDS_A_DRAW];
    std::size_t used;
    unsigned long process;
};
thread_local GuidBits guidBits;

Status TakeGuidBits(unsigned char *bytes) {
    const unsigned long process = workspace_system::CurrentProcessId();
    if (guidBits.process != process || guidBits.used == sizeof guidBits.bytes) {
        const Status random = FillRandom(guidBits.bytes, sizeof guidBits.bytes);
        if (!random.Ok()) {
            return random;
        }
        guidBits.used = 0;
        guidBits.process = process;
    }
    std::memcpy(bytes, guidBits.bytes + guidBits.used, GUID_BYTES);
    guidBits.used += GUID_BYTES;
    return {};
}

}  // namespace

// A random (version 4) GUID: the three leading parts are read big-endian, then the eight single
// bytes, with the version and variant bits set.
Status CreateGuid(Guid &guid) {
    if (GuidFaultInjected()) {
        return {STATUS_REFUSED, "no GUID could be made", 0};
    }
    unsigned char bytes[GUID_BYTES];
    const Status random = TakeGuidBits(bytes);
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

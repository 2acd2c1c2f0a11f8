/*
 * Spells the system's random bytes as hexadecimal text, high half of each byte first.
 */
#include "platform/random.h"

#include <vector>

#include "platform/error.h"

namespace vizizovive::platform {

std::string RandomHexDigits(std::size_t count) {
    // Rounded up for an odd count: 5 digits take 3 bytes, and the last one's low half goes unused.
    std::vector<unsigned char> bytes((count + 1) / 2);
    if (!FillRandom(bytes.data(), bytes.size()).Ok()) {
        throw PlatformError("The system gives no random bits for a private name");
    }
    static const char HEX_DIGITS[] = "0123456789abcdef";
    std::string digits(count, '0');
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char byte = bytes[i / 2];
        digits[i] = HEX_DIGITS[i % 2 == 0 ? byte >> 4 : byte & 15];
    }
    return digits;
}

}  // namespace vizizovive::platform

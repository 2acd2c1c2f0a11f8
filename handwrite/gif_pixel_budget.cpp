#include "handwrite/gif_pixel_budget.h"

#include <cstddef>
#include <cstring>

namespace vizizovive::handwrite {

namespace {

constexpr std::size_t GIF_HEADER_LENGTH = 13;  // signature, version, logical screen
constexpr std::size_t GIF_IMAGE_DESCRIPTOR_LENGTH = 10;
constexpr unsigned char GIF_EXTENSION = 0x21;
constexpr unsigned char GIF_IMAGE = 0x2C;
constexpr unsigned char GIF_TRAILER = 0x3B;

unsigned Little16(const unsigned char *at) {
    return static_cast<unsigned>(at[0]) | (static_cast<unsigned>(at[1]) << 8);
}

// The bytes of a colour table that the packed field announces, or 0.
std::size_t ColorTableLength(unsigned char packed) {
    return (packed & 0x80) != 0 ? 3u << ((packed & 7) + 1) : 0;
}

// Steps over data sub-blocks (each a length byte and that many bytes) and their terminator;
// false when the bytes end first.
bool SkipSubBlocks(const Bytes &bytes, std::size_t &at) {
    while (at < bytes.size()) {
        const std::size_t length = bytes[at];
        ++at;
        if (length == 0) {
            return true;
        }
        at += length;
    }
    return false;
}

}  // namespace

bool WithinPixelBudget(const Bytes &bytes) {
    if (bytes.size() < GIF_HEADER_LENGTH || std::memcmp(bytes.data(), "GIF", 3) != 0) {
        return true;
    }
    const std::uint64_t screen =
        static_cast<std::uint64_t>(Little16(&bytes[6])) * Little16(&bytes[8]);
    if (screen > HW_PIXEL_BUDGET) {
        return false;
    }
    std::uint64_t frames = 0;
    std::size_t at = GIF_HEADER_LENGTH + ColorTableLength(bytes[10]);
    while (at < bytes.size()) {
        const unsigned char introducer = bytes[at];
        if (introducer == GIF_EXTENSION) {
            at += 2;
        } else if (introducer == GIF_IMAGE && at + GIF_IMAGE_DESCRIPTOR_LENGTH <= bytes.size()) {
            const unsigned char *descriptor = &bytes[at];
            frames +=
                static_cast<std::uint64_t>(Little16(descriptor + 5)) * Little16(descriptor + 7);
            if (frames > HW_PIXEL_BUDGET) {
                return false;
            }
            at += GIF_IMAGE_DESCRIPTOR_LENGTH + ColorTableLength(descriptor[9]) + 1;
        } else if (introducer == GIF_TRAILER) {
            return true;
        } else {
            return true;  // bytes the decoder will judge
        }
        if (!SkipSubBlocks(bytes, at)) {
            return true;
        }
    }
    return true;
}

}  // namespace vizizovive::handwrite

#include "handwrite/gif_picture.h"

#include <cstring>

namespace vizizovive::handwrite {

bool HasGifStamp(const unsigned char *firstBytes, std::size_t length) {
    return length >= GIF_STAMP_LENGTH && std::memcmp(firstBytes, "GIF", 3) == 0;
}

bool PixelsFitColorTables(const GifPicture &picture) {
    for (const GifFrame &frame : picture.frames) {
        const GifColorTable &table = frame.local.Present() ? frame.local : picture.global;
        if (!table.Present() || frame.pixels == nullptr) {
            return false;
        }
        const unsigned limit = 1u << table.bits;
        const std::size_t count = frame.PixelCount();
        unsigned char highest = 0;
        for (std::size_t p = 0; p < count; ++p) {
            highest = frame.pixels[p] > highest ? frame.pixels[p] : highest;
        }
        if (highest >= limit) {
            return false;
        }
    }
    return true;
}

}  // namespace vizizovive::handwrite

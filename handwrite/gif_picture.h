// A decoded GIF as the re-save sees it: the logical screen, the colour tables, each frame's
// place, pixels and the extension blocks read before it. Either decoder (the re-saver's own, or
// giflib's) fills one; the encoder writes one; the rules of what a re-save keeps read one.
//
// Nothing here owns the bytes it points at: colour tables and extension blocks lie in the
// picture's own bytes (or in giflib's decoded state), pixels in the decoder's room.
#pragma once

#include <cstddef>
#include <vector>

namespace vizizovive::handwrite {

struct GifColorTable {
    const unsigned char *rgb = nullptr;  // 3 << bits bytes; none without a table
    unsigned bits = 0;                   // 1..8: the table holds 1 << bits colours
    bool Present() const { return rgb != nullptr; }
};

// One data sub-block of an extension, as giflib lists them: the first of an extension carries
// the extension's function code, each one after it the code 0 (a continuation).
struct GifExtensionBlock {
    unsigned function = 0;
    unsigned length = 0;
    const unsigned char *bytes = nullptr;
};

// giflib reads a file's first six bytes (signature and version) and refuses it unless the first
// three say "GIF"; so does the re-saver, before it makes any room.
constexpr std::size_t GIF_STAMP_LENGTH = 6;
bool HasGifStamp(const unsigned char *firstBytes, std::size_t length);

constexpr unsigned GIF_CONTINUATION = 0x00;
constexpr unsigned GIF_GRAPHIC_CONTROL = 0xF9;
constexpr unsigned GIF_APPLICATION = 0xFF;

struct GifFrame {
    unsigned left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    GifColorTable local;
    // Every extension sub-block read since the frame before.
    std::vector<GifExtensionBlock> blocks;
    // width * height colour indices in the order the rows are coded: top to bottom, or for an
    // interlaced frame in the four passes of the format.
    const unsigned char *pixels = nullptr;

    std::size_t PixelCount() const { return std::size_t{width} * height; }
};

struct GifPicture {
    unsigned width = 0, height = 0;
    unsigned colorResolution = 1;  // 1..8 bits of each primary colour
    bool globalSorted = false;     // the global table's sort flag
    unsigned background = 0;
    unsigned aspect = 0;
    GifColorTable global;
    std::vector<GifFrame> frames;
};

// Whether every pixel of every frame names an entry of the frame's colour table (its own, or
// the global one). The encoder masks a pixel to the table's bits, so a picture where one does
// not, or a frame without any table, cannot be written again unchanged.
bool PixelsFitColorTables(const GifPicture &picture);

}  // namespace vizizovive::handwrite

// The budget of a re-save: what decoding a GIF would take, read off its block structure before
// anything is decoded or allocated, so that a hostile picture (a huge logical screen, thousands
// of frames in a few bytes of compressed data, millions of tiny frames or extension blocks,
// each of which the decoder allocates for) is declined at once.
#pragma once

#include <cstdint>

namespace vizizovive::handwrite {

// The logical screen, and all frames together, may hold at most this many pixels: a 4096 x 4096
// picture, far beyond any seal picture, which decodes into 16 MiB.
constexpr std::uint64_t HW_PIXEL_BUDGET = 4096ull * 4096ull;

// A GIF may hold at most so many frames, and so many data sub-blocks in its extensions (a
// comment, a frame's graphic control, an application's data) all together: four for each
// frame at the frame budget. A seal picture has one frame and a few extensions.
constexpr std::uint64_t HW_FRAME_BUDGET = 4096;
constexpr std::uint64_t HW_EXTENSION_BLOCK_BUDGET = 4 * HW_FRAME_BUDGET;

// What a look at the file's blocks says before the picture is read whole.
enum class PictureVerdict {
    Within,  // to be read and decoded (or refused by the reading or the decoder)
    Beyond,  // the screen or the frames exceed HW_PIXEL_BUDGET, or the frames or extension
             // sub-blocks their budgets
    NotGif,  // its first six bytes do not begin with "GIF", which no decoder takes
};

// The file is read in pieces, never whole, so a picture of any size is judged in little memory.
// A file that is not a well-formed GIF, or cannot be read, is left to the reading and the
// decoder to refuse (Within).
PictureVerdict JudgePicture(const char *path);

}  // namespace vizizovive::handwrite

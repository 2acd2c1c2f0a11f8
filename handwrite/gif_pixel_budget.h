// The pixel budget of a re-save: what decoding a GIF would take, read off its block structure
// before anything is decoded or allocated, so that a hostile picture (a huge logical screen,
// thousands of frames in a few bytes of compressed data) is declined at once.
#pragma once

#include <cstdint>

#include "handwrite/bytes.h"

namespace vizizovive::handwrite {

// The logical screen, and all frames together, may hold at most this many pixels: a 4096 x 4096
// picture, far beyond any seal picture, which decodes into 16 MiB.
constexpr std::uint64_t HW_PIXEL_BUDGET = 4096ull * 4096ull;

// False when the screen or the frames of the GIF in bytes exceed HW_PIXEL_BUDGET. Bytes that
// are not a well-formed GIF are left to the decoder to refuse (true).
bool WithinPixelBudget(const Bytes &bytes);

}  // namespace vizizovive::handwrite

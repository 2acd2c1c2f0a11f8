// A re-save in memory: the picture decoded (by the re-saver's own decoder, or by giflib where
// that one declines) and encoded again with only what shows.
#pragma once

#include "handwrite/bytes.h"

namespace vizizovive::handwrite {

// Which decoders a re-save may use. The re-saver uses both; the others serve the tests and the
// fuzzer, which hold the two decoders to each other.
enum class GifDecoders { OwnThenGiflib, GiflibOnly, OwnOnly };

// HW_OK with the re-saved picture in encoded, or HW_ERROR_NOT_GIF (a picture the decoders
// refuse; with OwnOnly, one the own decoder declines) or HW_ERROR_CANNOT_KEEP (a pixel beyond
// its colour table, or a frame without one). Raises std::bad_alloc when memory runs out.
int ResaveGif(const Bytes &original, Bytes &encoded,
              GifDecoders decoders = GifDecoders::OwnThenGiflib);

}  // namespace vizizovive::handwrite

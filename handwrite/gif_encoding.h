// The re-saver's GIF encoder: writes a decoded picture again as GIF89a with only what shows
// (the screen, the tables, each frame's graphic control, place and pixels, and the loop
// count), byte for byte as giflib's encoder wrote it when the re-saver used giflib for both
// halves, so that a re-saved picture is the same whichever decoder read it.
#pragma once

#include "handwrite/bytes.h"
#include "handwrite/gif_picture.h"

namespace vizizovive::handwrite {

// Appends the picture to encoded. The picture's pixels must fit its colour tables
// (PixelsFitColorTables). Raises std::bad_alloc when memory runs out.
void EncodeGif(const GifPicture &picture, Bytes &encoded);

}  // namespace vizizovive::handwrite

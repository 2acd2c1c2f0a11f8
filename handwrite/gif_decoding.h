// The re-saver's own GIF decoder. It takes the pictures that a well-made encoder writes and
// gives exactly what giflib's DGifSlurp gives for them; anything it is not sure of it declines,
// and giflib decides (see gif_resave.cpp).
#pragma once

#include <memory>

#include "handwrite/bytes.h"
#include "handwrite/gif_picture.h"

namespace vizizovive::handwrite {

// The rooms a decoding fills: the frames' joined coded data and their pixels. Kept while the
// picture that points into them is written; wiped when they go.
struct GifDecodingRooms {
    std::unique_ptr<PictureRoom> coded;
    std::unique_ptr<PictureRoom> pixels;
};

// Fills picture from the GIF in bytes, which it points into. False where it declines: a
// picture giflib refuses, and one it would take in a way of its own (a code size below 2, a
// code beyond the table, a frame of more than INT_MAX pixels).
bool DecodeGif(const Bytes &bytes, GifPicture &picture, GifDecodingRooms &rooms);

}  // namespace vizizovive::handwrite

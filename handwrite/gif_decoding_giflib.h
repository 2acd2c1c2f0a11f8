// giflib's decoder, for the pictures the re-saver's own declines: giflib's DGifSlurp decides
// what is a GIF and what it shows.
#pragma once

#include <memory>

#include "handwrite/bytes.h"
#include "handwrite/gif_picture.h"

namespace vizizovive::handwrite {

// A decoding by giflib, and the picture's pixels as the encoder takes them, kept while the
// picture that points into them is written. What giflib decoded, and what it read into its own
// state, is wiped when it goes.
class GiflibDecoding {
  public:
    GiflibDecoding();
    GiflibDecoding(const GiflibDecoding &) = delete;
    GiflibDecoding &operator=(const GiflibDecoding &) = delete;
    ~GiflibDecoding();

    // Fills picture from the GIF in bytes; false where giflib refuses it or finds no frame.
    bool Decode(const Bytes &bytes, GifPicture &picture);

  private:
    struct Decoded;
    std::unique_ptr<Decoded> decoded;
    std::unique_ptr<PictureRoom> interlaced;  // interlaced frames' rows in their coded order
};

}  // namespace vizizovive::handwrite

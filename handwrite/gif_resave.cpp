#include "handwrite/gif_resave.h"

#include "HandWriteDll.h"
#include "handwrite/gif_decoding.h"
#include "handwrite/gif_decoding_giflib.h"
#include "handwrite/gif_encoding.h"

namespace vizizovive::handwrite {

namespace {

int Encode(const GifPicture &picture, std::size_t originalSize, Bytes &encoded) {
    if (!PixelsFitColorTables(picture)) {
        return HW_ERROR_CANNOT_KEEP;
    }
    // The re-saved picture is about as long as the original: its room is taken once, and
    // grows (to new pages, the former ones wiped) only for one that comes out longer.
    encoded.reserve(originalSize);
    EncodeGif(picture, encoded);
    return HW_OK;
}

int ResaveWithGiflib(const Bytes &original, Bytes &encoded) {
    GiflibDecoding decoding;
    GifPicture picture;
    if (!decoding.Decode(original, picture)) {
        return HW_ERROR_NOT_GIF;
    }
    return Encode(picture, original.size(), encoded);
}

}  // namespace

int ResaveGif(const Bytes &original, Bytes &encoded, GifDecoders decoders) {
    if (!HasGifStamp(original.data(), original.size())) {
        return HW_ERROR_NOT_GIF;
    }
    if (decoders != GifDecoders::GiflibOnly) {
        GifDecodingRooms rooms;
        GifPicture picture;
        if (DecodeGif(original, picture, rooms)) {
            return Encode(picture, original.size(), encoded);
        }
        if (decoders == GifDecoders::OwnOnly) {
            return HW_ERROR_NOT_GIF;
        }
    }
    return ResaveWithGiflib(original, encoded);
}

}  // namespace vizizovive::handwrite

// SaveGifAsGif, on every platform: the picture read whole, re-saved in memory and written over
// the destination.
#include "HandWriteDll.h"
#include "handwrite/gif_pixel_budget.h"
#include "handwrite/gif_resave.h"
#include "handwrite/picture_file.h"
#include "platform/error.h"

namespace {

using vizizovive::handwrite::Bytes;

int Resave(const char *source, const char *destination) {
    // Judged before the picture is read whole: a hostile one may be hundreds of megabytes, and
    // one that is no GIF at all is refused without being read.
    using vizizovive::handwrite::PictureVerdict;
    switch (vizizovive::handwrite::JudgePicture(source)) {
        case PictureVerdict::Beyond:
            return HW_ERROR_TOO_LARGE;
        case PictureVerdict::NotGif:
            return HW_ERROR_NOT_GIF;
        case PictureVerdict::Within:
            break;
    }
    Bytes original;
    if (!vizizovive::handwrite::ReadWhole(source, original)) {
        return HW_ERROR_READ_SOURCE;
    }
    Bytes encoded;
    const int result = vizizovive::handwrite::ResaveGif(original, encoded);
    if (result != HW_OK) {
        return result;
    }
    return vizizovive::handwrite::ReplaceWhole(destination, encoded) ? HW_OK : HW_ERROR_WRITE;
}

}  // namespace

extern "C" HW_API int HW_CALL SaveGifAsGif(const char *source, const char *destination) {
    if (source == nullptr || destination == nullptr) {
        return HW_ERROR_ARGUMENT;
    }
    try {
        return Resave(source, destination);
    } catch (const std::bad_alloc &) {
        return HW_ERROR_CANNOT_KEEP;
    } catch (const vizizovive::platform::PlatformError &) {
        return HW_ERROR_WRITE;  // no random bits for the partial file's name
    }
}

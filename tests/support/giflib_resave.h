// The re-save as the re-saver made it on giflib alone (DGifSlurp, then giflib's encoder): the
// oracle that the re-saver's own decoder and encoder are held to, byte for byte.
#pragma once

#include <string>
#include <vector>

namespace vizizovive::testing {

struct GiflibResave {
    int result = 0;       // HW_OK, HW_ERROR_NOT_GIF or HW_ERROR_CANNOT_KEEP
    std::string encoded;  // the re-saved picture, with HW_OK
};

GiflibResave ResaveOnGiflibAlone(const std::string &original);

// Every frame's pixels as giflib decodes them, top to bottom; empty where giflib refuses it.
std::vector<std::string> GiflibPixels(const std::string &gif);

}  // namespace vizizovive::testing

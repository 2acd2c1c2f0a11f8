// The picture's way through HandWriteDll: written to a new private file in the conversion's own
// folder of the picture workspace, re-saved in place by SaveGifAsGif, and read back.
#pragma once

#include <string>

#include "platform/status.h"

namespace vizizovive {

// Replaces picture's bytes (using its capacity) with what the re-saver left in the file: the
// re-saved picture, or the same bytes when it could not re-save them, which are embedded so,
// with a trace line that says so and why. resaverResult is what SaveGifAsGif returned, and
// systemError the system's error it left where it failed (0 for none). 105
// when no unique name can be made for the file.
Status ResavePicture(std::string &picture, int &resaverResult, int &systemError);

// Why the re-saver kept a picture as it was, from what SaveGifAsGif returned (not HW_OK), and
// the system's reason where it gave one (0: none).
std::string PictureKeptReason(int resaverResult, int systemError);

}  // namespace vizizovive

// What a picture is: its format and dimensions from its first bytes, and what HandWriteDll makes
// of it.
#pragma once

#include <string>

namespace vizizovive::tools {

// What a picture's first bytes say: its format and, where known, its dimensions.
struct PictureInfo {
    std::string format;  // "GIF89a", "PNG", ...; empty when unknown
    long width = -1;
    long height = -1;
};
PictureInfo IdentifyPicture(const std::string &bytes);

// Whether the first bytes say GIF (87a or 89a), the one format HandWriteDll re-saves.
bool IsGif(const PictureInfo &info);

// What HandWriteDll makes of a picture, sent as the conversion sends it. A picture that is not
// re-saved is embedded as it is, whatever it hides.
struct ResaveOutcome {
    bool resaved = false;
    std::string bytes;   // the re-saved picture
    std::string reason;  // why it is embedded unchanged
};
ResaveOutcome TryResave(const std::string &picture);

// The same from the re-saver's result for the picture and the bytes it left.
ResaveOutcome ResaveOutcomeOf(int resaverResult, const std::string &picture,
                              const std::string &left);

// One line about a picture: its size, format and dimensions where the format is known.
std::string DescribeImage(const std::string &bytes);

}  // namespace vizizovive::tools

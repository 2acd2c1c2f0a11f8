// The seal pictures of bench/pictures (made by bench/pictures/make_seals.sh), which the GIF
// rows re-save and the records of the conversion rows carry.
#pragma once

#include <string>
#include <vector>

namespace vizizovive::bench {

struct SealPicture {
    std::string name;
    std::string bytes;
};

// All ten, by name.
std::vector<SealPicture> SealPictures();

// The 400 x 400 seal as a scanner gives it: blurred, with noise, in 256 colours.
constexpr char SEAL_400_NAME[] = "seal-400-scanned.gif";
const std::string &TheSeal400();

}  // namespace vizizovive::bench

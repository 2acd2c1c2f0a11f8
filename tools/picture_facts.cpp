#include "tools/picture_facts.h"

#include "HandWriteDll.h"
#include "conversion/command_face.h"
#include "tools/commands.h"

namespace vizizovive::tools {

namespace {

// Needs at + 1 inside the string; callers check the size first. The casts stop bytes from 0x80 up
// being sign-extended. Example: 2C 01 gives 0x012C, 300.
unsigned LittleEndian16(const std::string &b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}

unsigned BigEndian16(const std::string &b, std::size_t at) {
    return (static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]);
}

unsigned long BigEndian32(const std::string &b, std::size_t at) {
    return (static_cast<unsigned long>(BigEndian16(b, at)) << 16) | BigEndian16(b, at + 2);
}

// The first start-of-frame marker of a JPEG holds its height and width.
void ReadJpegDimensions(const std::string &b, PictureInfo &info) {
    std::size_t at = 2;
    // A frame header is read up to at + 8. If the walk meets no 0xFF or runs out of bytes, the
    // dimensions stay -1.
    while (at + 9 < b.size() && static_cast<unsigned char>(b[at]) == 0xFF) {
        const unsigned marker = static_cast<unsigned char>(b[at + 1]);
        // C4, C8 and CC lie inside the range but do not start a frame.
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            // Marker (2 bytes), length (2) and precision (1) come first, so height is at 5 and
            // width at 7.
            info.height = BigEndian16(b, at + 5);
            info.width = BigEndian16(b, at + 7);
            return;
        }
        // The length counts its own two bytes but not the marker: a length of 16 moves on by 18.
        at += 2 + BigEndian16(b, at + 2);
    }
}

}  // namespace

PictureInfo IdentifyPicture(const std::string &b) {
    PictureInfo info;
    if (b.size() >= 10 && (b.compare(0, 6, "GIF87a") == 0 || b.compare(0, 6, "GIF89a") == 0)) {
        info = {b.substr(0, 6), static_cast<long>(LittleEndian16(b, 6)),
                static_cast<long>(LittleEndian16(b, 8))};
    } else if (b.size() >= 24 && b.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0) {
        info = {"PNG", static_cast<long>(BigEndian32(b, 16)),
                static_cast<long>(BigEndian32(b, 20))};
    } else if (b.size() >= 4 && b.compare(0, 2, "\xFF\xD8") == 0) {
        info.format = "JPEG";
        ReadJpegDimensions(b, info);
    } else if (b.size() >= 26 && b.compare(0, 2, "BM") == 0) {
        info = {"BMP", static_cast<long>(LittleEndian16(b, 18) | (LittleEndian16(b, 20) << 16)),
                static_cast<long>(LittleEndian16(b, 22) | (LittleEndian16(b, 24) << 16))};
    }
    return info;
}

bool IsGif(const PictureInfo &info) {
    return info.format.compare(0, 3, "GIF") == 0;
}

namespace {

// The conversion's own words, but for a picture of another known format, which is named.
std::string WhyNotResaved(int code, const std::string &picture) {
    const PictureInfo info = IdentifyPicture(picture);
    if (code == HW_ERROR_NOT_GIF && !info.format.empty() && !IsGif(info)) {
        return "a " + info.format + ", not a GIF";
    }
    return face::PictureKeptReason(code);
}

// A folder only this user may enter, removed with its content when the object goes.
}  // namespace

ResaveOutcome ResaveOutcomeOf(int resaverResult, const std::string &picture,
                              const std::string &left) {
    ResaveOutcome outcome;
    outcome.resaved = resaverResult == HW_OK;
    // On failure the bytes in left are dropped and only the reason is filled.
    if (outcome.resaved) {
        outcome.bytes = left;
    } else {
        outcome.reason = WhyNotResaved(resaverResult, picture);
    }
    return outcome;
}

ResaveOutcome TryResave(const std::string &picture) {
    try {
        const face::ResavedPicture resaved = face::ResavePicture(picture);
        return ResaveOutcomeOf(resaved.resaverResult, picture, resaved.bytes);
    } catch (const face::FaceError &error) {
        throw CommandError(error.what());
    }
}

std::string DescribeImage(const std::string &bytes) {
    const PictureInfo info = IdentifyPicture(bytes);
    std::string text = std::to_string(bytes.size()) + " bytes";
    if (info.format.empty()) {
        return text + ", not a known picture format";
    }
    text += ", " + info.format;
    // Skips the -1 of a JPEG whose frame header was not found.
    if (info.width >= 0) {
        text += ", " + std::to_string(info.width) + " x " + std::to_string(info.height);
    }
    return text;
}

}  // namespace vizizovive::tools

#include "handwrite/gif_pixel_budget.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "handwrite/bytes.h"
#include "handwrite/gif_picture.h"
#include "handwrite/picture_file.h"

namespace vizizovive::handwrite {

namespace {

constexpr std::size_t GIF_HEADER_LENGTH = 13;           // signature, version, logical screen
constexpr std::size_t GIF_IMAGE_DESCRIPTOR_LENGTH = 9;  // after its introducer
constexpr unsigned char GIF_EXTENSION = 0x21;
constexpr unsigned char GIF_IMAGE = 0x2C;
// The walk reads the file in pieces of this size.
constexpr std::size_t BUDGET_READ_PIECE = 64 * 1024;

unsigned Little16(const unsigned char *at) {
    return static_cast<unsigned>(at[0]) | (static_cast<unsigned>(at[1]) << 8);
}

// The bytes of a colour table that the packed field announces, or 0.
std::size_t ColorTableLength(unsigned char packed) {
    return (packed & 0x80) != 0 ? 3u << ((packed & 7) + 1) : 0;
}

// The file's bytes in order, a piece at a time; every call is false once the file ends.
class BlockReader {
  public:
    explicit BlockReader(PictureReader &file) : file(file), piece(BUDGET_READ_PIECE) {}

    bool Take(unsigned char *out, std::size_t count) {
        for (std::size_t copied = 0; copied < count;) {
            if (at == end && !Refill()) {
                return false;
            }
            const std::size_t step = std::min(count - copied, end - at);
            std::memcpy(out + copied, piece.Data() + at, step);
            copied += step;
            at += step;
        }
        return true;
    }
    bool Skip(std::size_t count) {
        while (count > 0) {
            if (at == end && !Refill()) {
                return false;
            }
            const std::size_t step = std::min(count, end - at);
            at += step;
            count -= step;
        }
        return true;
    }

  private:
    bool Refill() {
        at = 0;
        end = file.Read(piece.Data(), piece.Size());
        piece.Written(end);
        return end > 0;
    }

    PictureReader &file;
    PictureRoom piece;
    std::size_t at = 0;
    std::size_t end = 0;
};

// Steps over data sub-blocks (each a length byte and that many bytes) and their terminator,
// counting them, and stops as soon as the count passes budget; false when the file ends first.
bool SkipSubBlocks(BlockReader &reader, std::uint64_t &count, std::uint64_t budget) {
    for (unsigned char length = 0; reader.Take(&length, 1);) {
        if (length == 0 || count == budget) {
            count += length == 0 ? 0 : 1;
            return true;
        }
        ++count;
        if (!reader.Skip(length)) {
            return false;
        }
    }
    return false;
}

}  // namespace

PictureVerdict JudgePicture(const char *path) {
    PictureReader file(path);
    BlockReader reader(file);
    unsigned char header[GIF_HEADER_LENGTH];
    if (!file.IsOpen() || !reader.Take(header, GIF_STAMP_LENGTH)) {
        return PictureVerdict::Within;
    }
    if (!HasGifStamp(header, GIF_STAMP_LENGTH)) {
        return PictureVerdict::NotGif;
    }
    if (!reader.Take(header + GIF_STAMP_LENGTH, sizeof header - GIF_STAMP_LENGTH)) {
        return PictureVerdict::Within;
    }
    const std::uint64_t screen =
        static_cast<std::uint64_t>(Little16(&header[6])) * Little16(&header[8]);
    if (screen > HW_PIXEL_BUDGET) {
        return PictureVerdict::Beyond;
    }
    if (!reader.Skip(ColorTableLength(header[10]))) {
        return PictureVerdict::Within;
    }
    std::uint64_t pixels = 0;
    std::uint64_t frames = 0;
    std::uint64_t extensionBlocks = 0;
    std::uint64_t imageBlocks = 0;  // bounded by the file's size alone
    for (unsigned char introducer = 0; reader.Take(&introducer, 1);) {
        bool ended = false;
        if (introducer == GIF_EXTENSION) {
            ended = !reader.Skip(1) ||
                    !SkipSubBlocks(reader, extensionBlocks, HW_EXTENSION_BLOCK_BUDGET);
        } else if (introducer == GIF_IMAGE) {
            unsigned char descriptor[GIF_IMAGE_DESCRIPTOR_LENGTH];
            if (!reader.Take(descriptor, sizeof descriptor)) {
                return PictureVerdict::Within;
            }
            pixels +=
                static_cast<std::uint64_t>(Little16(descriptor + 4)) * Little16(descriptor + 6);
            ++frames;
            // The colour table, then the LZW code size.
            ended = !reader.Skip(ColorTableLength(descriptor[8]) + 1) ||
                    !SkipSubBlocks(reader, imageBlocks, UINT64_MAX);
        } else {
            return PictureVerdict::Within;  // the trailer, or bytes the decoder will judge
        }
        if (pixels > HW_PIXEL_BUDGET || frames > HW_FRAME_BUDGET ||
            extensionBlocks > HW_EXTENSION_BLOCK_BUDGET) {
            return PictureVerdict::Beyond;
        }
        if (ended) {
            return PictureVerdict::Within;
        }
    }
    return PictureVerdict::Within;
}

}  // namespace vizizovive::handwrite

// SaveGifAsGif on giflib, on every platform: decode the whole picture, write it again with only
// what shows.
#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "HandWriteDll.h"
#include "handwrite/gif_pixel_budget.h"
#include "handwrite/picture_file.h"
#include "platform/error.h"

namespace {

using vizizovive::handwrite::Bytes;
using vizizovive::handwrite::ReadWhole;
using vizizovive::handwrite::ReplaceWhole;
using vizizovive::handwrite::WithinPixelBudget;

// giflib reads each data sub-block into a buffer in its private state, which it frees unwiped:
// the last one read (pixel codes, or a comment that hides data after the last frame) would be
// left in the heap. Reads land either there or in buffers on giflib's stack; those within this
// reach of the private state's start are the state's, and are wiped before it is freed.
constexpr std::uintptr_t GIFLIB_STATE_READ_REACH = 1024;

// The picture's bytes as giflib asks for them, and where in its state it put them.
class MemorySource {
  public:
    explicit MemorySource(const Bytes &bytes) : bytes(bytes) {}
    MemorySource(const MemorySource &) = delete;
    MemorySource &operator=(const MemorySource &) = delete;

    std::size_t Read(const GifFileType *gif, GifByteType *buffer, std::size_t count) {
        const std::size_t take = std::min(count, bytes.size() - position);
        if (take > 0) {
            std::memcpy(buffer, bytes.data() + position, take);
            position += take;
            NoteRead(gif, buffer, take);
        }
        return take;
    }

    // Wipes what giflib read into its state; only while that state is still allocated.
    void WipeStateReads() {
        if (stateReadFrom != nullptr) {
            vizizovive::WipeSecret(stateReadFrom,
                                   static_cast<std::size_t>(stateReadTo - stateReadFrom));
        }
        stateReadFrom = stateReadTo = nullptr;
    }

  private:
    void NoteRead(const GifFileType *gif, GifByteType *buffer, std::size_t count) {
        const auto state = reinterpret_cast<std::uintptr_t>(gif->Private);
        const auto at = reinterpret_cast<std::uintptr_t>(buffer);
        if (state == 0 || at < state || at - state >= GIFLIB_STATE_READ_REACH) {
            return;
        }
        if (stateReadFrom == nullptr || buffer < stateReadFrom) {
            stateReadFrom = buffer;
        }
        if (stateReadTo == nullptr || buffer + count > stateReadTo) {
            stateReadTo = buffer + count;
        }
    }

    const Bytes &bytes;
    std::size_t position = 0;
    GifByteType *stateReadFrom = nullptr;
    GifByteType *stateReadTo = nullptr;
};

int ReadFromMemory(GifFileType *gif, GifByteType *buffer, int count) {
    auto *source = static_cast<MemorySource *>(gif->UserData);
    return static_cast<int>(source->Read(gif, buffer, static_cast<std::size_t>(count)));
}

// giflib is C: no exception may cross it, so a lack of memory is a failed write.
int WriteToMemory(GifFileType *gif, const GifByteType *buffer, int count) {
    auto *target = static_cast<Bytes *>(gif->UserData);
    try {
        target->insert(target->end(), buffer, buffer + count);
    } catch (const std::bad_alloc &) {
        return 0;
    }
    return count;
}

void WipeExtensionBlocks(const ExtensionBlock *blocks, int count) {
    for (int i = 0; i < count; ++i) {
        vizizovive::WipeSecret(blocks[i].Bytes, static_cast<std::size_t>(blocks[i].ByteCount));
    }
}

// What giflib decoded of the picture (its frames' pixels, the extensions' bytes, a comment that
// hides data among them) is wiped before giflib lets it go.
void WipeDecoded(const GifFileType *gif) {
    for (int i = 0; gif->SavedImages != nullptr && i < gif->ImageCount; ++i) {
        const SavedImage &frame = gif->SavedImages[i];
        if (frame.RasterBits != nullptr) {
            vizizovive::WipeSecret(frame.RasterBits,
                                   static_cast<std::size_t>(frame.ImageDesc.Width) *
                                       static_cast<std::size_t>(frame.ImageDesc.Height));
        }
        WipeExtensionBlocks(frame.ExtensionBlocks, frame.ExtensionBlockCount);
    }
    WipeExtensionBlocks(gif->ExtensionBlocks, gif->ExtensionBlockCount);
}

struct DecodedGif {
    explicit DecodedGif(const Bytes &bytes) : source(bytes) {}
    DecodedGif(const DecodedGif &) = delete;
    DecodedGif &operator=(const DecodedGif &) = delete;
    ~DecodedGif() {
        int error = 0;
        if (gif != nullptr) {
            WipeDecoded(gif);
            source.WipeStateReads();
            DGifCloseFile(gif, &error);
        }
    }
    GifFileType *gif = nullptr;
    MemorySource source;
};

// giflib reads a file's first six bytes (signature and version) and refuses it unless the
// first three say "GIF". That refusal is made here before giflib allocates and clears its state,
// which is most of the cost of declining what is not a GIF.
constexpr std::size_t GIF_STAMP_BYTES = 6;

bool MayBeGif(const Bytes &bytes) {
    return bytes.size() >= GIF_STAMP_BYTES && std::memcmp(bytes.data(), "GIF", 3) == 0;
}

bool Decode(const Bytes &bytes, DecodedGif &decoded) {
    if (!MayBeGif(bytes)) {
        return false;
    }
    int error = 0;
    decoded.gif = DGifOpen(&decoded.source, ReadFromMemory, &error);
    if (decoded.gif == nullptr) {
        return false;
    }
    bool ok = DGifSlurp(decoded.gif) == GIF_OK && decoded.gif->ImageCount > 0;
    decoded.gif->UserData = nullptr;
    return ok;
}

// A frame's own colour table takes precedence over the screen's. The result is null when the
// picture has neither.
const ColorMapObject *FrameColorMap(const GifFileType *gif, const SavedImage &frame) {
    return frame.ImageDesc.ColorMap != nullptr ? frame.ImageDesc.ColorMap : gif->SColorMap;
}

// The encoder masks pixels to the colour table's bits, which would change a pixel that names
// an entry beyond the table's size; such a picture is not re-saved.
bool PixelsFitColorMaps(const GifFileType *gif) {
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage &frame = gif->SavedImages[i];
        const ColorMapObject *map = FrameColorMap(gif, frame);
        if (map == nullptr || frame.RasterBits == nullptr) {
            return false;
        }
        // With 2 bits per pixel the limit is 4: pixels 0 to 3 pass, while a 4 would be masked to 0
        // and show another colour.
        const unsigned limit = 1u << map->BitsPerPixel;
        const std::size_t count = static_cast<std::size_t>(frame.ImageDesc.Width) *
                                  static_cast<std::size_t>(frame.ImageDesc.Height);
        for (std::size_t p = 0; p < count; ++p) {
            if (frame.RasterBits[p] >= limit) {
                return false;
            }
        }
    }
    return true;
}

// Returns the first block of that kind. The pointer belongs to the frame and is valid only as long
// as the decoded picture.
const ExtensionBlock *FindBlock(const SavedImage &frame, int function) {
    for (int i = 0; i < frame.ExtensionBlockCount; ++i) {
        if (frame.ExtensionBlocks[i].Function == function) {
            return &frame.ExtensionBlocks[i];
        }
    }
    return nullptr;
}

// The identifier is exactly 11 bytes without a terminating zero, so the length is tested before
// the bytes are compared.
bool IsLoopApplication(const ExtensionBlock &block) {
    return block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
           (std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 ||
            std::memcmp(block.Bytes, "ANIMEXTS1.0", 11) == 0);
}

// The loop count of the first frame's looping application block, or -1 without one.
int LoopCount(const SavedImage &frame) {
    // The count is in the sub-block after the identifier, so the search looks at pairs and stops
    // one block short of the end.
    for (int i = 0; i + 1 < frame.ExtensionBlockCount; ++i) {
        const ExtensionBlock &sub = frame.ExtensionBlocks[i + 1];
        if (IsLoopApplication(frame.ExtensionBlocks[i]) && sub.Function == CONTINUE_EXT_FUNC_CODE &&
            sub.ByteCount >= 3 && sub.Bytes[0] == 1) {
            // Low byte first: the bytes 1, 0x2C, 0x01 give 300. A count of 0 is a real value,
            // looping without end, which is why a missing block is -1.
            return sub.Bytes[1] | (sub.Bytes[2] << 8);
        }
    }
    return -1;
}

// The inverse of LoopCount: 300 goes out as 1, 0x2C, 0x01. Identifier and count are two sub-blocks
// of one extension, so the leader and trailer are written once around both.
bool PutLoopCount(GifFileType *out, int loopCount) {
    const unsigned char loop[3] = {1, static_cast<unsigned char>(loopCount & 0xFF),
                                   static_cast<unsigned char>(loopCount >> 8)};
    return EGifPutExtensionLeader(out, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(out, 11, "NETSCAPE2.0") == GIF_OK &&
           EGifPutExtensionBlock(out, 3, loop) == GIF_OK && EGifPutExtensionTrailer(out) == GIF_OK;
}

// DGifSlurp stores the rows of an interlaced frame in display order, so both branches can address
// a row by its number; only the order of writing differs.
bool PutRows(GifFileType *out, const SavedImage &frame) {
    const int width = frame.ImageDesc.Width;
    const int height = frame.ImageDesc.Height;
    GifByteType *raster = frame.RasterBits;
    if (!frame.ImageDesc.Interlace) {
        for (int row = 0; row < height; ++row) {
            if (EGifPutLine(out, raster + static_cast<std::size_t>(row) * width, width) != GIF_OK) {
                return false;
            }
        }
        return true;
    }
    // Interlaced rows go out in the four passes of the format.
    static const int GIF_INTERLACE_FIRST_ROW[4] = {0, 4, 2, 1};
    static const int GIF_INTERLACE_ROW_STEP[4] = {8, 8, 4, 2};
    // For a height of 10 the passes write rows 0 8, then 4, then 2 6, then 1 3 5 7 9, so each row
    // goes out once.
    for (int pass = 0; pass < 4; ++pass) {
        for (int row = GIF_INTERLACE_FIRST_ROW[pass]; row < height;
             row += GIF_INTERLACE_ROW_STEP[pass]) {
            if (EGifPutLine(out, raster + static_cast<std::size_t>(row) * width, width) != GIF_OK) {
                return false;
            }
        }
    }
    return true;
}

bool PutFrame(GifFileType *out, const SavedImage &frame) {
    // A graphic control block (delay, transparency, disposal) applies to the image that follows
    // it, so it is written before the descriptor. Other blocks of the frame, such as comments, are
    // not copied.
    const ExtensionBlock *control = FindBlock(frame, GRAPHICS_EXT_FUNC_CODE);
    if (control != nullptr && control->ByteCount == 4 &&
        EGifPutExtension(out, GRAPHICS_EXT_FUNC_CODE, 4, control->Bytes) != GIF_OK) {
        return false;
    }
    const GifImageDesc &desc = frame.ImageDesc;
    // A null colour map here makes the frame go on using the screen's table, as it did in the
    // source.
    return EGifPutImageDesc(out, desc.Left, desc.Top, desc.Width, desc.Height, desc.Interlace,
                            desc.ColorMap) == GIF_OK &&
           PutRows(out, frame);
}

bool Encode(const GifFileType *in, Bytes &encoded) {
    int error = 0;
    GifFileType *out = EGifOpen(&encoded, WriteToMemory, &error);
    if (out == nullptr) {
        return false;
    }
    // Extensions belong to GIF89a. The version has to be set before the screen descriptor, since
    // that call writes the file's stamp.
    EGifSetGifVersion(out, true);
    // EGifPutScreenDesc takes the aspect byte from the handle and not from a parameter, so it must
    // be in place first.
    out->AspectByte = in->AspectByte;
    bool ok = EGifPutScreenDesc(out, in->SWidth, in->SHeight, in->SColorResolution,
                                in->SBackGroundColor, in->SColorMap) == GIF_OK;
    // Looping is a property of the whole animation, so its block goes out once, ahead of the first
    // frame.
    const int loopCount = LoopCount(in->SavedImages[0]);
    if (ok && loopCount >= 0) {
        ok = PutLoopCount(out, loopCount);
    }
    for (int i = 0; ok && i < in->ImageCount; ++i) {
        ok = PutFrame(out, in->SavedImages[i]);
    }
    // The close stands first in the condition so that it runs after a failure too and frees the
    // handle. It also writes the trailer, so its own result counts.
    return EGifCloseFile(out, &error) == GIF_OK && ok;
}

int Resave(const char *source, const char *destination) {
    // Judged before the picture is read whole: a hostile one may be hundreds of megabytes.
    if (!WithinPixelBudget(source)) {
        return HW_ERROR_TOO_LARGE;
    }
    Bytes original;
    if (!ReadWhole(source, original)) {
        return HW_ERROR_READ_SOURCE;
    }
    DecodedGif decoded(original);
    if (!Decode(original, decoded)) {
        return HW_ERROR_NOT_GIF;
    }
    if (!PixelsFitColorMaps(decoded.gif)) {
        return HW_ERROR_CANNOT_KEEP;
    }
    // The re-saved picture is about as long as the original: its room is taken once, and
    // grows (to new pages, the former ones wiped) only for one that comes out longer.
    Bytes encoded;
    encoded.reserve(original.size());
    if (!Encode(decoded.gif, encoded)) {
        return HW_ERROR_CANNOT_KEEP;
    }
    return ReplaceWhole(destination, encoded) ? HW_OK : HW_ERROR_WRITE;
}

}  // namespace

extern "C" HW_API int HW_CALL SaveGifAsGif(const char *source, const char *destination) {
    if (source == nullptr || destination == nullptr) {
        return HW_ERROR_ARGUMENT;
    }
    // No exception may leave a function with C linkage that callers use through a result code, so
    // those the steps may throw become codes here.
    try {
        return Resave(source, destination);
    } catch (const std::bad_alloc &) {
        return HW_ERROR_CANNOT_KEEP;
    } catch (const vizizovive::platform::PlatformError &) {
        return HW_ERROR_WRITE;  // no random bits for the partial file's name
    }
}

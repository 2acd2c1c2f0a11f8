#include "handwrite/gif_decoding_giflib.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "secrets/wipe.h"

namespace vizizovive::handwrite {

namespace {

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
            WipeSecret(stateReadFrom, static_cast<std::size_t>(stateReadTo - stateReadFrom));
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

void WipeExtensionBlocks(const ExtensionBlock *blocks, int count) {
    for (int i = 0; i < count; ++i) {
        WipeSecret(blocks[i].Bytes, static_cast<std::size_t>(blocks[i].ByteCount));
    }
}

// What giflib decoded of the picture (its frames' pixels, the extensions' bytes, a comment that
// hides data among them) is wiped before giflib lets it go.
void WipeDecoded(const GifFileType *gif) {
    for (int i = 0; gif->SavedImages != nullptr && i < gif->ImageCount; ++i) {
        const SavedImage &frame = gif->SavedImages[i];
        if (frame.RasterBits != nullptr) {
            WipeSecret(frame.RasterBits, static_cast<std::size_t>(frame.ImageDesc.Width) *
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

// Slurps the whole picture that decoded reads from.
bool DecodeWhole(DecodedGif &decoded) {
    int error = 0;
    decoded.gif = DGifOpen(&decoded.source, ReadFromMemory, &error);
    if (decoded.gif == nullptr) {
        return false;
    }
    bool ok = DGifSlurp(decoded.gif) == GIF_OK && decoded.gif->ImageCount > 0;
    decoded.gif->UserData = nullptr;
    return ok;
}

// giflib's colour entries are three bytes each, red, green and blue, as a GIF's table is.
static_assert(sizeof(GifColorType) == 3, "a colour table's entries are three bytes");

GifColorTable TableOf(const ColorMapObject *map) {
    GifColorTable table;
    if (map != nullptr) {
        table.rgb = reinterpret_cast<const unsigned char *>(map->Colors);
        table.bits = static_cast<unsigned>(map->BitsPerPixel);
    }
    return table;
}

// An interlaced frame's rows in the order they are coded; giflib gives them top to bottom.
void CopyInCodedOrder(const SavedImage &frame, unsigned char *into) {
    static const int GIF_INTERLACE_FIRST_ROW[4] = {0, 4, 2, 1};
    static const int GIF_INTERLACE_ROW_STEP[4] = {8, 8, 4, 2};
    const std::size_t width = static_cast<std::size_t>(frame.ImageDesc.Width);
    for (int pass = 0; pass < 4; ++pass) {
        for (int row = GIF_INTERLACE_FIRST_ROW[pass]; row < frame.ImageDesc.Height;
             row += GIF_INTERLACE_ROW_STEP[pass]) {
            std::memcpy(into, frame.RasterBits + static_cast<std::size_t>(row) * width, width);
            into += width;
        }
    }
}

std::size_t InterlacedPixels(const GifFileType *gif) {
    std::size_t count = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const GifImageDesc &desc = gif->SavedImages[i].ImageDesc;
        if (desc.Interlace) {
            count += static_cast<std::size_t>(desc.Width) * static_cast<std::size_t>(desc.Height);
        }
    }
    return count;
}

void DescribeFrame(const SavedImage &saved, GifFrame &frame) {
    frame.left = static_cast<unsigned>(saved.ImageDesc.Left);
    frame.top = static_cast<unsigned>(saved.ImageDesc.Top);
    frame.width = static_cast<unsigned>(saved.ImageDesc.Width);
    frame.height = static_cast<unsigned>(saved.ImageDesc.Height);
    frame.interlaced = saved.ImageDesc.Interlace;
    frame.local = TableOf(saved.ImageDesc.ColorMap);
    for (int b = 0; b < saved.ExtensionBlockCount; ++b) {
        const ExtensionBlock &block = saved.ExtensionBlocks[b];
        GifExtensionBlock described;
        described.function = static_cast<unsigned>(block.Function);
        described.length = static_cast<unsigned>(block.ByteCount);
        described.bytes = block.Bytes;
        frame.blocks.push_back(described);
    }
}

// The picture as giflib decoded it, pointing into giflib's state.
void Describe(const GifFileType *gif, GifPicture &picture, PictureRoom *interlaced) {
    picture.width = static_cast<unsigned>(gif->SWidth);
    picture.height = static_cast<unsigned>(gif->SHeight);
    picture.colorResolution = static_cast<unsigned>(gif->SColorResolution);
    picture.globalSorted = gif->SColorMap != nullptr && gif->SColorMap->SortFlag;
    picture.background = static_cast<unsigned>(gif->SBackGroundColor);
    picture.aspect = gif->AspectByte;
    picture.global = TableOf(gif->SColorMap);
    unsigned char *reordered = interlaced != nullptr ? interlaced->Data() : nullptr;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage &saved = gif->SavedImages[i];
        picture.frames.emplace_back();
        GifFrame &frame = picture.frames.back();
        DescribeFrame(saved, frame);
        frame.pixels = saved.RasterBits;
        if (saved.ImageDesc.Interlace && saved.RasterBits != nullptr) {
            CopyInCodedOrder(saved, reordered);
            frame.pixels = reordered;
            reordered += frame.PixelCount();
            interlaced->Written(static_cast<std::size_t>(reordered - interlaced->Data()));
        }
    }
}

}  // namespace

struct GiflibDecoding::Decoded : DecodedGif {
    using DecodedGif::DecodedGif;
};

GiflibDecoding::GiflibDecoding() = default;
GiflibDecoding::~GiflibDecoding() = default;

bool GiflibDecoding::Decode(const Bytes &bytes, GifPicture &picture) {
    decoded = std::make_unique<Decoded>(bytes);
    if (!DecodeWhole(*decoded)) {
        return false;
    }
    const std::size_t interlacedPixels = InterlacedPixels(decoded->gif);
    if (interlacedPixels > 0) {
        interlaced = std::make_unique<PictureRoom>(interlacedPixels);
    }
    Describe(decoded->gif, picture, interlaced.get());
    return true;
}

}  // namespace vizizovive::handwrite

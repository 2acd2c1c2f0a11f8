#include "tests/support/giflib_resave.h"

#include <gif_lib.h>

#include <cstring>

#include "HandWriteDll.h"

namespace vizizovive::testing {

namespace {

struct Source {
    const std::string &bytes;
    std::size_t at = 0;
};

int ReadSource(GifFileType *gif, GifByteType *buffer, int count) {
    auto *source = static_cast<Source *>(gif->UserData);
    const std::size_t take = std::min<std::size_t>(count, source->bytes.size() - source->at);
    std::memcpy(buffer, source->bytes.data() + source->at, take);
    source->at += take;
    return static_cast<int>(take);
}

int AppendTo(GifFileType *gif, const GifByteType *buffer, int count) {
    static_cast<std::string *>(gif->UserData)
        ->append(reinterpret_cast<const char *>(buffer), count);
    return count;
}

class Slurped {
  public:
    explicit Slurped(const std::string &bytes) : source{bytes} {
        int error = 0;
        gif = bytes.size() >= 6 && bytes.compare(0, 3, "GIF") == 0
                  ? DGifOpen(&source, ReadSource, &error)
                  : nullptr;
        ok = gif != nullptr && DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0;
    }
    ~Slurped() {
        int error = 0;
        if (gif != nullptr) {
            DGifCloseFile(gif, &error);
        }
    }
    Slurped(const Slurped &) = delete;
    Slurped &operator=(const Slurped &) = delete;

    Source source;
    GifFileType *gif = nullptr;
    bool ok = false;
};

const ColorMapObject *FrameMap(const GifFileType *gif, const SavedImage &frame) {
    return frame.ImageDesc.ColorMap != nullptr ? frame.ImageDesc.ColorMap : gif->SColorMap;
}

bool PixelsFit(const GifFileType *gif) {
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage &frame = gif->SavedImages[i];
        const ColorMapObject *map = FrameMap(gif, frame);
        if (map == nullptr) {
            return false;
        }
        const std::size_t count = static_cast<std::size_t>(frame.ImageDesc.Width) *
                                  static_cast<std::size_t>(frame.ImageDesc.Height);
        for (std::size_t p = 0; p < count; ++p) {
            if (frame.RasterBits[p] >= (1u << map->BitsPerPixel)) {
                return false;
            }
        }
    }
    return true;
}

int LoopCount(const SavedImage &frame) {
    for (int i = 0; i + 1 < frame.ExtensionBlockCount; ++i) {
        const ExtensionBlock &block = frame.ExtensionBlocks[i];
        const ExtensionBlock &sub = frame.ExtensionBlocks[i + 1];
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            (std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 ||
             std::memcmp(block.Bytes, "ANIMEXTS1.0", 11) == 0) &&
            sub.Function == CONTINUE_EXT_FUNC_CODE && sub.ByteCount >= 3 && sub.Bytes[0] == 1) {
            return sub.Bytes[1] | (sub.Bytes[2] << 8);
        }
    }
    return -1;
}

bool PutFrame(GifFileType *out, const SavedImage &frame) {
    for (int i = 0; i < frame.ExtensionBlockCount; ++i) {
        const ExtensionBlock &block = frame.ExtensionBlocks[i];
        if (block.Function == GRAPHICS_EXT_FUNC_CODE) {
            if (block.ByteCount == 4 &&
                EGifPutExtension(out, GRAPHICS_EXT_FUNC_CODE, 4, block.Bytes) != GIF_OK) {
                return false;
            }
            break;
        }
    }
    const GifImageDesc &desc = frame.ImageDesc;
    // giflib drops the former frame's copy of its local table, unfreed, when a frame without
    // one follows: it is freed here first, which changes nothing that is written.
    if (desc.ColorMap == nullptr && out->Image.ColorMap != nullptr) {
        GifFreeMapObject(out->Image.ColorMap);
        out->Image.ColorMap = nullptr;
    }
    if (EGifPutImageDesc(out, desc.Left, desc.Top, desc.Width, desc.Height, desc.Interlace,
                         desc.ColorMap) != GIF_OK) {
        return false;
    }
    static const int FIRST_ROW[4] = {0, 4, 2, 1};
    static const int ROW_STEP[4] = {8, 8, 4, 2};
    const int passes = desc.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int first = desc.Interlace ? FIRST_ROW[pass] : 0;
        const int step = desc.Interlace ? ROW_STEP[pass] : 1;
        for (int row = first; row < desc.Height; row += step) {
            if (EGifPutLine(out, frame.RasterBits + static_cast<std::size_t>(row) * desc.Width,
                            desc.Width) != GIF_OK) {
                return false;
            }
        }
    }
    return true;
}

bool Encode(const GifFileType *in, std::string &encoded) {
    int error = 0;
    GifFileType *out = EGifOpen(&encoded, AppendTo, &error);
    EGifSetGifVersion(out, true);
    out->AspectByte = in->AspectByte;
    bool ok = EGifPutScreenDesc(out, in->SWidth, in->SHeight, in->SColorResolution,
                                in->SBackGroundColor, in->SColorMap) == GIF_OK;
    const int loopCount = LoopCount(in->SavedImages[0]);
    if (ok && loopCount >= 0) {
        const unsigned char loop[3] = {1, static_cast<unsigned char>(loopCount & 0xFF),
                                       static_cast<unsigned char>(loopCount >> 8)};
        ok = EGifPutExtensionLeader(out, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(out, 11, "NETSCAPE2.0") == GIF_OK &&
             EGifPutExtensionBlock(out, 3, loop) == GIF_OK &&
             EGifPutExtensionTrailer(out) == GIF_OK;
    }
    for (int i = 0; ok && i < in->ImageCount; ++i) {
        ok = PutFrame(out, in->SavedImages[i]);
    }
    return EGifCloseFile(out, &error) == GIF_OK && ok;
}

}  // namespace

GiflibResave ResaveOnGiflibAlone(const std::string &original) {
    GiflibResave resave;
    Slurped decoded(original);
    if (!decoded.ok) {
        resave.result = HW_ERROR_NOT_GIF;
    } else if (!PixelsFit(decoded.gif) || !Encode(decoded.gif, resave.encoded)) {
        resave.result = HW_ERROR_CANNOT_KEEP;
        resave.encoded.clear();
    }
    return resave;
}

std::vector<std::string> GiflibPixels(const std::string &gif) {
    std::vector<std::string> frames;
    Slurped decoded(gif);
    for (int i = 0; decoded.ok && i < decoded.gif->ImageCount; ++i) {
        const SavedImage &frame = decoded.gif->SavedImages[i];
        frames.emplace_back(reinterpret_cast<const char *>(frame.RasterBits),
                            static_cast<std::size_t>(frame.ImageDesc.Width) *
                                static_cast<std::size_t>(frame.ImageDesc.Height));
    }
    return frames;
}

}  // namespace vizizovive::testing

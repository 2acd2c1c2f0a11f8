// The seal pictures' re-save: the re-saver's own (HandWriteDll's, in memory) beside giflib's
// decode and encode of the same pictures in memory (DGifSlurp, EGifSpew), the anchor; and the
// pictures the records carry, which the conversion rows take.
#include "bench/seal_pictures.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "handwrite/gif_resave.h"

namespace vizizovive::bench {

std::vector<SealPicture> SealPictures() {
    namespace fs = std::filesystem;
    std::vector<SealPicture> pictures;
    for (const auto &entry :
         fs::directory_iterator(fs::path(VIZIZOVIVE_SOURCE_DIR) / "bench" / "pictures")) {
        if (entry.path().extension() == ".gif") {
            std::ifstream file(entry.path(), std::ios::binary);
            pictures.push_back({entry.path().filename().string(),
                                std::string((std::istreambuf_iterator<char>(file)),
                                            std::istreambuf_iterator<char>())});
        }
    }
    std::sort(pictures.begin(), pictures.end(),
              [](const SealPicture &a, const SealPicture &b) { return a.name < b.name; });
    return pictures;
}

const std::string &TheSeal400() {
    static const std::string seal = [] {
        for (const SealPicture &picture : SealPictures()) {
            if (picture.name == SEAL_400_NAME) {
                return picture.bytes;
            }
        }
        std::abort();
    }();
    return seal;
}

}  // namespace vizizovive::bench

namespace {

using vizizovive::bench::SealPictures;

struct MemoryReader {
    const std::string &bytes;
    std::size_t at = 0;
};

int ReadFromMemory(GifFileType *gif, GifByteType *buffer, int count) {
    auto *reader = static_cast<MemoryReader *>(gif->UserData);
    const std::size_t take = std::min<std::size_t>(count, reader->bytes.size() - reader->at);
    std::memcpy(buffer, reader->bytes.data() + reader->at, take);
    reader->at += take;
    return static_cast<int>(take);
}

int AppendToMemory(GifFileType *gif, const GifByteType *data, int count) {
    static_cast<std::string *>(gif->UserData)->append(reinterpret_cast<const char *>(data), count);
    return count;
}

// giflib's whole round in memory: the picture decoded and written again.
bool GiflibSlurpSpew(const std::string &picture, std::string &encoded) {
    MemoryReader reader{picture};
    int error = 0;
    GifFileType *in = DGifOpen(&reader, ReadFromMemory, &error);
    if (in == nullptr || DGifSlurp(in) != GIF_OK) {
        DGifCloseFile(in, &error);
        return false;
    }
    encoded.clear();
    GifFileType *out = EGifOpen(&encoded, AppendToMemory, &error);
    out->SWidth = in->SWidth;
    out->SHeight = in->SHeight;
    out->SColorResolution = in->SColorResolution;
    out->SBackGroundColor = in->SBackGroundColor;
    out->AspectByte = in->AspectByte;
    // The frames are lent, not copied: EGifSpew closes out, which frees its colour map (a copy)
    // and not its frames, which go with in.
    out->SColorMap = GifMakeMapObject(in->SColorMap->ColorCount, in->SColorMap->Colors);
    out->SavedImages = in->SavedImages;
    out->ImageCount = in->ImageCount;
    const bool ok = EGifSpew(out) == GIF_OK;
    DGifCloseFile(in, &error);
    return ok;
}

bool OwnResave(const std::string &picture, std::string &encoded) {
    vizizovive::handwrite::Bytes resaved;
    const bool ok = vizizovive::handwrite::ResaveGif(
                        vizizovive::handwrite::Bytes(picture.begin(), picture.end()), resaved) == 0;
    encoded.assign(resaved.begin(), resaved.end());
    return ok;
}

template <bool (*Resave)(const std::string &, std::string &)>
void ResaveAll(benchmark::State &state, const std::vector<std::string> &pictures) {
    std::string encoded;
    for (auto _ : state) {
        for (const std::string &picture : pictures) {
            if (!Resave(picture, encoded)) {
                state.SkipWithError("a seal picture was not re-saved");
                return;
            }
            benchmark::DoNotOptimize(encoded.data());
        }
    }
}

std::vector<std::string> TheMix() {
    std::vector<std::string> mix;
    for (const auto &picture : SealPictures()) {
        mix.push_back(picture.bytes);
    }
    return mix;
}

void BM_ResaveOfTheSeal400(benchmark::State &state) {
    ResaveAll<OwnResave>(state, {vizizovive::bench::TheSeal400()});
}
void BM_GiflibSlurpSpewOfTheSeal400(benchmark::State &state) {
    ResaveAll<GiflibSlurpSpew>(state, {vizizovive::bench::TheSeal400()});
}
void BM_ResaveOfTheSealMix(benchmark::State &state) {
    ResaveAll<OwnResave>(state, TheMix());
}
void BM_GiflibSlurpSpewOfTheSealMix(benchmark::State &state) {
    ResaveAll<GiflibSlurpSpew>(state, TheMix());
}
BENCHMARK(BM_ResaveOfTheSeal400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GiflibSlurpSpewOfTheSeal400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResaveOfTheSealMix)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GiflibSlurpSpewOfTheSealMix)->Unit(benchmark::kMicrosecond);

}  // namespace

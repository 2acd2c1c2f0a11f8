// SaveGifAsGif on arbitrary bytes: it fails and leaves the file as it was, or writes a GIF that
// giflib decodes to the source's own pixels and that re-saves to the same bytes again. In
// memory, the re-save (the own decoder, giflib where it declines) gives what the re-save on
// giflib alone gives: the same result and the same bytes, for every picture within the budget.
#include <gif_lib.h>

#include <cstdio>
#include <string>

#include "HandWriteDll.h"
#include "fuzz/fuzz_support.h"
#include "handwrite/gif_pixel_budget.h"
#include "handwrite/gif_resave.h"
#include "tests/support/giflib_resave.h"

namespace {

// A file that cannot be opened reads as an empty string.
std::string Read(const std::string &path) {
    std::string bytes;
    FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return bytes;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    std::fclose(file);
    return bytes;
}

void Write(const std::string &path, const uint8_t *data, size_t size) {
    FILE *file = std::fopen(path.c_str(), "wb");
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}

// DGifSlurp decodes every frame, so damage in a later frame also counts as a failure, not just a
// bad header.
bool GiflibDecodes(const std::string &path) {
    int error = 0;
    GifFileType *gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr)
        return false;
    const bool ok = DGifSlurp(gif) == GIF_OK;
    DGifCloseFile(gif, &error);
    return ok;
}

// The shipped re-save in memory against giflib alone's.
void CompareWithGiflibAlone(const std::string &original) {
    using vizizovive::fuzzing::Fail;
    const vizizovive::testing::GiflibResave expected =
        vizizovive::testing::ResaveOnGiflibAlone(original);
    vizizovive::handwrite::Bytes encoded;
    const int result = vizizovive::handwrite::ResaveGif(
        vizizovive::handwrite::Bytes(original.begin(), original.end()), encoded);
    if (result != expected.result)
        Fail("the re-save's result differs from giflib alone's");
    if (std::string(encoded.begin(), encoded.end()) != expected.encoded)
        Fail("the re-saved bytes differ from giflib alone's");
    if (result == HW_OK && vizizovive::testing::GiflibPixels(expected.encoded) !=
                               vizizovive::testing::GiflibPixels(original))
        Fail("giflib decodes the re-saved picture to other pixels");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using vizizovive::fuzzing::Fail;
    const std::string picture = vizizovive::fuzzing::ScratchFolder() + "/picture.gif";
    Write(picture, data, size);
    const std::string original(reinterpret_cast<const char *>(data), size);
    // SaveGifAsGif decodes nothing beyond its pixel budget, and neither does the comparison: a
    // frame header alone can ask either decoder for gigabytes.
    if (vizizovive::handwrite::JudgePicture(picture.c_str()) !=
        vizizovive::handwrite::PictureVerdict::Beyond)
        CompareWithGiflibAlone(original);
    if (SaveGifAsGif(picture.c_str(), picture.c_str()) != HW_OK) {
        if (Read(picture) != original)
            Fail("a failed re-save changed the file");
        return 0;
    }
    if (!GiflibDecodes(picture))
        Fail("the re-saved picture does not decode");
    const std::string once = Read(picture);
    if (SaveGifAsGif(picture.c_str(), picture.c_str()) != HW_OK || Read(picture) != once)
        Fail("re-saving a re-saved picture changed it");
    return 0;
}

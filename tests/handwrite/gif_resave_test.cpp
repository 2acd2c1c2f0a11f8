#include <gif_lib.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "HandWriteDll.h"
#include "tests/support/test_support.h"

namespace vizizovive::testing {
namespace {

// Output callback for giflib, which hands back the Bytes pointer given to EGifOpen as UserData.
// The return value is the number of bytes taken; anything less than count would be a write error
// to giflib.
int AppendBytes(GifFileType *gif, const GifByteType *data, int count) {
    static_cast<Bytes *>(gif->UserData)->append(reinterpret_cast<const char *>(data), count);
    return count;
}

// What one frame is drawn with. The delay is in hundredths of a second, a transparent index of -1
// means none, and localMap gives the frame four colours of its own instead of the global eight.
struct Frame {
    int left, top, width, height;
    bool interlace;
    bool localMap;
    int delay, disposal, transparent;
};

// An animated GIF with everything a re-save must keep (screen, tables, offsets, delays,
// disposal, transparency, loop count) and everything it must drop (comments, plain text, an
// unknown application block, bytes after the trailer).
Bytes MakeAnimatedGif(const std::vector<Frame> &frames, int loopCount) {
    Bytes bytes;
    int error = 0;
    GifFileType *gif = EGifOpen(&bytes, AppendBytes, &error);
    GifColorType global[8];
    for (int i = 0; i < 8; ++i) {
        global[i] = {static_cast<GifByteType>(i * 30), static_cast<GifByteType>(255 - i * 30),
                     static_cast<GifByteType>(i * 7)};
    }
    ColorMapObject *globalMap = GifMakeMapObject(8, global);
    // The version and the aspect byte have to be set before EGifPutScreenDesc, which writes both
    // into the header. The aspect is not zero, so a re-save that dropped it would show.
    EGifSetGifVersion(gif, true);
    gif->AspectByte = 49;
    EGifPutScreenDesc(gif, 40, 30, 3, 5, globalMap);
    EGifPutComment(gif, "hidden comment payload");
    // The loop block is the sub-block number 1 and the count, low byte first: 3 becomes 1, 3, 0,
    // and 300 would become 1, 44, 1.
    const unsigned char loop[3] = {1, static_cast<unsigned char>(loopCount),
                                   static_cast<unsigned char>(loopCount >> 8)};
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
    EGifPutExtensionBlock(gif, 3, loop);
    EGifPutExtensionTrailer(gif);
    // An application block of another kind, which the re-save must drop although it has the same
    // function code as the loop block.
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, 11, "XMPDataXMP!");
    EGifPutExtensionBlock(gif, 14, "hidden app xmp");
    EGifPutExtensionTrailer(gif);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const Frame &frame = frames[f];
        GraphicsControlBlock gcb{frame.disposal, false, frame.delay, frame.transparent};
        GifByteType gcbBytes[4];
        // The graphic control block goes before the image it applies to, so it is written ahead of
        // this frame's descriptor.
        EGifGCBToExtension(&gcb, gcbBytes);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gcbBytes);
        const unsigned char plainText[12] = {0, 0, 0, 0, 10, 0, 10, 0, 8, 8, 1, 0};
        EGifPutExtensionLeader(gif, PLAINTEXT_EXT_FUNC_CODE);
        EGifPutExtensionBlock(gif, 12, plainText);
        EGifPutExtensionBlock(gif, 17, "hidden plain text");
        EGifPutExtensionTrailer(gif);
        GifColorType local[4] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
        ColorMapObject *localMap = frame.localMap ? GifMakeMapObject(4, local) : nullptr;
        EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlace,
                         localMap);
        // Pixel values are taken modulo this, so no index falls outside the map the frame uses.
        const int colors = frame.localMap ? 4 : 8;
        std::vector<GifPixelType> row(static_cast<std::size_t>(frame.width));
        // Interlaced rows are written in pass order; the content is a function of the row,
        // so decoding must put each back where it belongs.
        std::vector<int> order;
        if (frame.interlace) {
            // First row and step of the four interlace passes. For a height of 11 they give 0, 8,
            // then 4, then 2, 6, 10, then 1, 3, 5, 7, 9.
            const int first[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = first[pass]; y < frame.height; y += step[pass])
                    order.push_back(y);
        } else {
            for (int y = 0; y < frame.height; ++y)
                order.push_back(y);
        }
        for (int y : order) {
            for (int x = 0; x < frame.width; ++x) {
                // The frame number shifts the pattern, so frames that changed places would not
                // compare equal.
                row[static_cast<std::size_t>(x)] =
                    static_cast<GifPixelType>((x * 3 + y * 5 + static_cast<int>(f)) % colors);
            }
            EGifPutLine(gif, row.data(), frame.width);
        }
        if (localMap != nullptr)
            GifFreeMapObject(localMap);
    }
    EGifPutComment(gif, "trailing comment");
    // Closing writes the trailer byte, so the text added at the return really lies after the end
    // of the GIF.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(globalMap);
    return bytes + "APPENDED-AFTER-TRAILER";
}

// The first frame fills the screen with the global map; the second is interlaced, offset and has
// no transparent colour; the third has delay 0 and transparent index 0, values a re-save could
// mistake for "not set".
const std::vector<Frame> GIF_FRAMES = {{0, 0, 40, 30, false, false, 10, DISPOSE_DO_NOT, 3},
                                       {5, 7, 20, 11, true, true, 25, DISPOSE_BACKGROUND, -1},
                                       {12, 3, 9, 17, false, true, 0, DISPOSE_PREVIOUS, 0}};

// Opens a GIF, decodes all of it and closes it on destruction. A file that cannot be opened or
// decoded leaves gif null, so callers check it before use.
struct DecodedGif {
    GifFileType *gif = nullptr;
    explicit DecodedGif(const std::string &path) {
        int error = 0;
        gif = DGifOpenFileName(path.c_str(), &error);
        if (gif != nullptr && DGifSlurp(gif) != GIF_OK) {
            // A file that opened but failed to decode still holds a handle. It is closed here,
            // because the destructor skips a null gif.
            DGifCloseFile(gif, &error);
            gif = nullptr;
        }
    }
    ~DecodedGif() {
        int error = 0;
        if (gif != nullptr)
            DGifCloseFile(gif, &error);
    }
};

// Two missing maps are the same, a missing one and a present one are not. The counts are compared
// first, so memcmp runs over colours both maps have.
bool SameMap(const ColorMapObject *a, const ColorMapObject *b) {
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->ColorCount == b->ColorCount &&
           std::memcmp(a->Colors, b->Colors, sizeof(GifColorType) * a->ColorCount) == 0;
}

// Finds the loop count of a frame, or -1 when it has none, which keeps "no loop block" apart from
// 0. giflib stores the count in the block after the "NETSCAPE2.0" one, hence the bound of i + 1.
// Bytes 1, 3, 0 read as 3.
int LoopOf(const SavedImage &image) {
    for (int i = 0; i + 1 < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock &block = image.ExtensionBlocks[i];
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
            const ExtensionBlock &sub = image.ExtensionBlocks[i + 1];
            return sub.Bytes[1] | (sub.Bytes[2] << 8);
        }
    }
    return -1;
}

// giflib's view of the two files: the same picture, and nothing else in the re-saved one.
void ExpectSamePictureWithoutExtras(const std::string &originalPath, const std::string &resaved) {
    DecodedGif a(originalPath), b(resaved);
    // These leave only this function when they fail; the calling test goes on with its next line.
    ASSERT_NE(a.gif, nullptr);
    ASSERT_NE(b.gif, nullptr);
    EXPECT_EQ(b.gif->SWidth, a.gif->SWidth);
    EXPECT_EQ(b.gif->SHeight, a.gif->SHeight);
    EXPECT_EQ(b.gif->SColorResolution, a.gif->SColorResolution);
    EXPECT_EQ(b.gif->SBackGroundColor, a.gif->SBackGroundColor);
    EXPECT_EQ(b.gif->AspectByte, a.gif->AspectByte);
    EXPECT_TRUE(SameMap(a.gif->SColorMap, b.gif->SColorMap));
    // Fatal, because the loop below indexes both files by the first one's frame count.
    ASSERT_EQ(b.gif->ImageCount, a.gif->ImageCount);
    EXPECT_EQ(LoopOf(b.gif->SavedImages[0]), LoopOf(a.gif->SavedImages[0]));
    // giflib keeps extensions that follow the last image on the file and not on a frame, which is
    // where the source's trailing comment ends up.
    EXPECT_EQ(b.gif->ExtensionBlockCount, 0) << "nothing after the last frame";
    for (int i = 0; i < a.gif->ImageCount; ++i) {
        const SavedImage &x = a.gif->SavedImages[i], &y = b.gif->SavedImages[i];
        EXPECT_EQ(y.ImageDesc.Left, x.ImageDesc.Left);
        EXPECT_EQ(y.ImageDesc.Top, x.ImageDesc.Top);
        EXPECT_EQ(y.ImageDesc.Width, x.ImageDesc.Width);
        EXPECT_EQ(y.ImageDesc.Height, x.ImageDesc.Height);
        EXPECT_EQ(y.ImageDesc.Interlace, x.ImageDesc.Interlace);
        EXPECT_TRUE(SameMap(x.ImageDesc.ColorMap, y.ImageDesc.ColorMap));
        EXPECT_EQ(std::memcmp(x.RasterBits, y.RasterBits,
                              static_cast<std::size_t>(x.ImageDesc.Width) * x.ImageDesc.Height),
                  0)
            << "pixels of frame " << i;
        GraphicsControlBlock gx{}, gy{};
        // The return codes are compared too: a frame without a control block passes if both files
        // lack it, and fails if one has it.
        EXPECT_EQ(DGifSavedExtensionToGCB(a.gif, i, &gx), DGifSavedExtensionToGCB(b.gif, i, &gy));
        EXPECT_EQ(gy.DelayTime, gx.DelayTime);
        EXPECT_EQ(gy.DisposalMode, gx.DisposalMode);
        EXPECT_EQ(gy.TransparentColor, gx.TransparentColor);
        // Continuation blocks are allowed because the loop count is held in one. An unknown
        // application block would pass by its function code as well, so the animated test also
        // searches the bytes for its text.
        for (int e = 0; e < y.ExtensionBlockCount; ++e) {
            const int function = y.ExtensionBlocks[e].Function;
            EXPECT_TRUE(function == GRAPHICS_EXT_FUNC_CODE ||
                        function == APPLICATION_EXT_FUNC_CODE || function == CONTINUE_EXT_FUNC_CODE)
                << "extension " << function << " kept in frame " << i;
        }
    }
}

// Exit status 0 means that gifdiff found no difference. The paths stand in single quotes, so they
// must not contain one.
bool GifdiffSaysIdentical(const std::string &a, const std::string &b) {
    const std::string command = "gifdiff '" + a + "' '" + b + "' > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// gifdiff is optional: where it is absent, the tests rely on the giflib comparison alone.
bool HaveGifdiff() {
    return std::system("command -v gifdiff > /dev/null 2>&1") == 0;
}

// folder is declared first because members are initialised in that order and both paths are made
// from it.
class GifResave : public ::testing::Test {
  protected:
    ScratchFolder folder;
    const std::string original = folder.File("original.gif");
    const std::string picture = folder.File("picture.gif");
};

TEST_F(GifResave, AnimatedGifKeepsWhatShowsAndDropsTheRest) {
    const Bytes bytes = MakeAnimatedGif(GIF_FRAMES, 3);
    WriteFile(original, bytes);
    // The picture is re-saved onto itself, so a second copy is kept under the other name to
    // compare with.
    WriteFile(picture, bytes);
    ASSERT_EQ(SaveGifAsGif(picture.c_str(), picture.c_str()), HW_OK);

    const Bytes resaved = ReadFile(picture);
    EXPECT_EQ(resaved.compare(0, 6, "GIF89a"), 0);
    EXPECT_EQ(resaved.back(), ';');
    // "hidden" occurs in the comment, the plain text and the application data; the other three
    // words mark that block's identifier, the comment after the last frame and the bytes after the
    // trailer.
    for (const char *hidden : {"hidden", "XMPData", "trailing comment", "APPENDED"}) {
        EXPECT_EQ(resaved.find(hidden), std::string::npos) << hidden;
    }
    ExpectSamePictureWithoutExtras(original, picture);
    if (HaveGifdiff()) {
        EXPECT_TRUE(GifdiffSaysIdentical(original, picture));
    }
    EXPECT_EQ(folder.Names().size(), 2u) << "no file left beside the picture";
}

TEST_F(GifResave, StillGifRoundTripsToAnotherFile) {
    WriteFile(original, MakeGif(33, 17));
    ASSERT_EQ(SaveGifAsGif(original.c_str(), picture.c_str()), HW_OK);
    ExpectSamePictureWithoutExtras(original, picture);
    if (HaveGifdiff()) {
        EXPECT_TRUE(GifdiffSaysIdentical(original, picture));
    }
    // Re-saving what was re-saved gives the same bytes again.
    const Bytes once = ReadFile(picture);
    ASSERT_EQ(SaveGifAsGif(picture.c_str(), picture.c_str()), HW_OK);
    EXPECT_EQ(ReadFile(picture), once);
}

TEST_F(GifResave, LoopCountZeroMeansForeverAndIsKept) {
    WriteFile(original, MakeAnimatedGif(GIF_FRAMES, 0));
    ASSERT_EQ(SaveGifAsGif(original.c_str(), picture.c_str()), HW_OK);
    DecodedGif decoded(picture);
    ASSERT_NE(decoded.gif, nullptr);
    // LoopOf gives -1 for a missing block, so 0 shows that the block was kept and not merely read
    // as empty.
    EXPECT_EQ(LoopOf(decoded.gif->SavedImages[0]), 0);
}

struct Unusable {
    const char *name;
    Bytes bytes;
    int expected;
};

// Takes the scratch folder from GifResave and adds only the parameter interface. TestWithParam
// would bring in a second ::testing::Test base.
class UnusableSources : public GifResave, public ::testing::WithParamInterface<Unusable> {};

TEST_P(UnusableSources, LeaveTheDestinationUntouched) {
    // Source and destination are the same file, so a destination opened for writing before the
    // source was checked would lose these bytes.
    WriteFile(picture, GetParam().bytes);
    EXPECT_EQ(SaveGifAsGif(picture.c_str(), picture.c_str()), GetParam().expected);
    EXPECT_EQ(ReadFile(picture), GetParam().bytes);
    EXPECT_EQ(folder.Names().size(), 1u);
}

// The last two rows stop inside the fixed start of a GIF: "GIF89a" has the six-byte stamp and no
// screen descriptor, and "GIF8" is four bytes of the stamp.
INSTANTIATE_TEST_SUITE_P(
    Table, UnusableSources,
    ::testing::Values(Unusable{"Text", "not a picture at all", HW_ERROR_NOT_GIF},
                      Unusable{"Empty", "", HW_ERROR_NOT_GIF},
                      Unusable{"Png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR", HW_ERROR_NOT_GIF},
                      Unusable{"Truncated", MakeGif(20, 20).substr(0, 40), HW_ERROR_NOT_GIF},
                      Unusable{"HeaderOnly", "GIF89a", HW_ERROR_NOT_GIF},
                      Unusable{"ShorterThanItsStamp", "GIF8", HW_ERROR_NOT_GIF}),
    [](const ::testing::TestParamInfo<Unusable> &info) { return info.param.name; });

TEST_F(GifResave, MissingSourceAndNullPathsAreErrors) {
    EXPECT_EQ(SaveGifAsGif(folder.File("absent.gif").c_str(), picture.c_str()),
              HW_ERROR_READ_SOURCE);
    // A failed read must not leave an empty destination behind.
    EXPECT_FALSE(FileExists(picture));
    EXPECT_EQ(SaveGifAsGif(nullptr, picture.c_str()), HW_ERROR_ARGUMENT);
    EXPECT_EQ(SaveGifAsGif(picture.c_str(), nullptr), HW_ERROR_ARGUMENT);
}

TEST_F(GifResave, UnwritableDestinationIsAnErrorAndLeavesNoPartialFile) {
    WriteFile(original, MakeGif(8, 8));
    // The parent folder does not exist, so nothing can be created there; the one name counted
    // below is the source.
    const std::string target = folder.File("missing-folder/out.gif");
    EXPECT_EQ(SaveGifAsGif(original.c_str(), target.c_str()), HW_ERROR_WRITE);
    EXPECT_EQ(folder.Names().size(), 1u);
}

// A GIF of count frames of one colour, width x height each, on a screen of its own size.
Bytes MakeGifOfFrames(int screenWidth, int screenHeight, int count, int width, int height) {
    Bytes bytes;
    int error = 0;
    GifFileType *gif = EGifOpen(&bytes, AppendBytes, &error);
    GifColorType colors[2] = {{0, 0, 0}, {255, 255, 255}};
    ColorMapObject *map = GifMakeMapObject(2, colors);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, screenWidth, screenHeight, 1, 0, map);
    // One row of colour index 0 serves for all the lines. The cast below is there because
    // EGifPutLine takes a pointer to non-const.
    const std::vector<GifPixelType> row(static_cast<std::size_t>(width), 0);
    for (int f = 0; f < count; ++f) {
        // No local map: the frames share the global one, and all lie at the top left corner.
        EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
        for (int y = 0; y < height; ++y) {
            EGifPutLine(gif, const_cast<GifPixelType *>(row.data()), width);
        }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return bytes;
}

// MakeGif(16, 16) with a comment of count sub-blocks of one byte each before its frame.
Bytes MakeGifWithCommentBlocks(std::size_t count) {
    const Bytes gif = MakeGif(16, 16);
    // After the header (6 bytes), the screen (7) and its 4-colour table (12).
    constexpr std::size_t AFTER_COLOR_TABLE = 25;
    Bytes comment = "\x21\xFE";
    for (std::size_t i = 0; i < count; ++i) {
        comment += "\x01x";
    }
    comment += '\0';
    return gif.substr(0, AFTER_COLOR_TABLE) + comment + gif.substr(AFTER_COLOR_TABLE);
}

struct BudgetCase {
    const char *name;
    Bytes gif;
    int expected;
};

class PixelBudget : public ::testing::TestWithParam<BudgetCase> {};

// A picture beyond the budget is declined before it is decoded and stays as it was; one at the
// budget is re-saved.
TEST_P(PixelBudget, DeclinesWhatExceedsItAndKeepsThePicture) {
    ScratchFolder folder;
    const std::string picture = folder.File("picture.gif");
    WriteFile(picture, GetParam().gif);
    EXPECT_EQ(SaveGifAsGif(picture.c_str(), picture.c_str()), GetParam().expected);
    // A declined picture must keep its exact bytes. An accepted one may be written differently, so
    // its content is not compared here.
    if (GetParam().expected != HW_OK) {
        EXPECT_EQ(ReadFile(picture), GetParam().gif);
    }
    EXPECT_EQ(folder.Names().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PixelBudget,
    ::testing::Values(
        BudgetCase{"HugeScreen", MakeGifOfFrames(65535, 65535, 1, 1, 1), HW_ERROR_TOO_LARGE},
        BudgetCase{"ScreenAtTheBudget", MakeGifOfFrames(4096, 4096, 1, 1, 1), HW_OK},
        BudgetCase{"FramesAtTheBudget", MakeGifOfFrames(256, 256, 256, 256, 256), HW_OK},
        BudgetCase{"FramesBeyondIt", MakeGifOfFrames(256, 256, 257, 256, 256), HW_ERROR_TOO_LARGE},
        BudgetCase{"FrameCountAtTheBudget", MakeGifOfFrames(1, 1, 4096, 1, 1), HW_OK},
        BudgetCase{"FrameCountBeyondIt", MakeGifOfFrames(1, 1, 4097, 1, 1), HW_ERROR_TOO_LARGE},
        BudgetCase{"ExtensionBlocksAtTheBudget", MakeGifWithCommentBlocks(16384), HW_OK},
        BudgetCase{"ExtensionBlocksBeyondIt", MakeGifWithCommentBlocks(16385), HW_ERROR_TOO_LARGE}),
    [](const auto &info) { return std::string(info.param.name); });

// The names of partial files cannot be guessed: names made first beside the picture, as the
// earlier "<picture>.~hw<process>-<counter>" names could be, do not keep it from being re-saved.
TEST_F(GifResave, NamesMadeFirstBesideThePictureDoNotStopTheResave) {
    WriteFile(original, MakeGif(10, 7));
    WriteFile(picture, ReadFile(original));
    // These take the names for this very process and the counters 0 to 99, so a re-save that built
    // its partial name that way would meet a file already there.
    for (int counter = 0; counter < 100; ++counter) {
        WriteFile(picture + ".~hw" + std::to_string(::getpid()) + "-" + std::to_string(counter),
                  "taken");
    }
    ASSERT_EQ(SaveGifAsGif(picture.c_str(), picture.c_str()), HW_OK);
    ExpectSamePictureWithoutExtras(original, picture);
    // The hundred files made above, the original and the picture.
    EXPECT_EQ(folder.Names().size(), 102u) << "no partial file left beside the picture";
}

#ifndef _WIN32
// The picture takes the destination's name whatever stood there: a link is replaced and what it
// pointed to is left alone; a folder is not replaced at all.
TEST_F(GifResave, LinkAtTheDestinationIsReplacedAndItsTargetKept) {
    WriteFile(original, MakeGif(12, 9));
    const std::string target = folder.File("target.gif");
    WriteFile(target, "the linked file");
    ASSERT_EQ(::symlink(target.c_str(), picture.c_str()), 0);
    ASSERT_EQ(SaveGifAsGif(original.c_str(), picture.c_str()), HW_OK);
    struct stat entry {};
    // lstat describes the entry itself. stat would follow a link left in place and report the
    // regular file behind it.
    ASSERT_EQ(::lstat(picture.c_str(), &entry), 0);
    EXPECT_TRUE(S_ISREG(entry.st_mode));
    // Writing through the link would have put the GIF here.
    EXPECT_EQ(ReadFile(target), "the linked file");
    ExpectSamePictureWithoutExtras(original, picture);
    EXPECT_EQ(folder.Names().size(), 3u) << "no file left beside the picture";
}

TEST_F(GifResave, FolderAtTheDestinationIsAnErrorAndStays) {
    WriteFile(original, MakeGif(8, 8));
    ASSERT_EQ(::mkdir(picture.c_str(), 0700), 0);
    // A file inside makes the folder non-empty and shows whether it was emptied or replaced on the
    // way to the error.
    WriteFile(picture + "/inside", "kept");
    EXPECT_EQ(SaveGifAsGif(original.c_str(), picture.c_str()), HW_ERROR_WRITE);
    EXPECT_EQ(ReadFile(picture + "/inside"), "kept");
    // The original and the folder itself; a partial file left by the failed step would be a third
    // name.
    EXPECT_EQ(folder.Names().size(), 2u);
}
#endif

}  // namespace
}  // namespace vizizovive::testing

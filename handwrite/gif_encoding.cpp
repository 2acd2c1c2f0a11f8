#include "handwrite/gif_encoding.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "secrets/wipe.h"

namespace vizizovive::handwrite {

namespace {

constexpr unsigned LZW_CODES = 4096;
// giflib's encoder sends a clear code instead of defining code 4095.
constexpr unsigned LZW_LAST_DEFINED = LZW_CODES - 1;
constexpr std::size_t SUB_BLOCK_LENGTH = 255;

// The codes of the strings met since the last clear code, by the code of the string before and
// the pixel after it: open addressing in four times the room the codes need, so that a look
// seldom goes past one slot. A slot holds the key above the code; 0 is empty (no code below 6
// is ever defined).
class StringCodes {
  public:
    static constexpr unsigned SLOT_BITS = 14;
    static constexpr std::uint32_t SLOTS = 1u << SLOT_BITS;

    StringCodes() : slots(new std::uint32_t[SLOTS]) { Clear(); }
    StringCodes(const StringCodes &) = delete;
    StringCodes &operator=(const StringCodes &) = delete;
    ~StringCodes() { WipeSecret(slots.get(), SLOTS * sizeof(std::uint32_t)); }

    void Clear() { std::memset(slots.get(), 0, SLOTS * sizeof(std::uint32_t)); }

    // The code of the string, or 0 when the table does not hold it; where is where it would go.
    unsigned Find(std::uint32_t key, std::uint32_t &where) const {
        for (where = Hash(key);; where = (where + 1) & (SLOTS - 1)) {
            const std::uint32_t slot = slots[where];
            if (slot == 0) {
                return 0;
            }
            if ((slot >> 12) == key) {
                return slot & (LZW_CODES - 1);
            }
        }
    }
    void Put(std::uint32_t where, std::uint32_t key, unsigned code) {
        slots[where] = (key << 12) | code;
    }

  private:
    static std::uint32_t Hash(std::uint32_t key) { return (key * 0x9E3779B1u) >> (32 - SLOT_BITS); }
    std::unique_ptr<std::uint32_t[]> slots;
};

// Packs codes into bytes, lowest bit first, widening them as giflib's encoder does: after a
// code is sent, once the next code to define no longer fits.
class CodePacker {
  public:
    CodePacker(unsigned char *out, unsigned codeSize) : out(out), codeSize(codeSize) { Reset(); }

    void Reset() {
        width = codeSize + 1;
        limit = 1u << width;
    }
    void Send(unsigned code, unsigned running) {
        pending |= std::uint64_t{code} << pendingBits;
        pendingBits += width;
        while (pendingBits >= 8) {
            out[written++] = static_cast<unsigned char>(pending);
            pending >>= 8;
            pendingBits -= 8;
        }
        if (running >= limit) {
            limit = 1u << ++width;
        }
    }
    void Flush() {
        while (pendingBits > 0) {
            out[written++] = static_cast<unsigned char>(pending);
            pending >>= 8;
            pendingBits = pendingBits > 8 ? pendingBits - 8 : 0;
        }
    }
    std::size_t Written() const { return written; }

  private:
    unsigned char *out;
    unsigned codeSize;
    unsigned width = 0;
    unsigned limit = 0;
    std::uint64_t pending = 0;
    unsigned pendingBits = 0;
    std::size_t written = 0;
};

// The codes of the strings that repeat one colour (p, pp, ppp, ...) by colour and length: a
// seal picture is mostly runs of its ground and its ink, and through a run the encoder takes
// the longest such string at once instead of looking for each pixel's. Such strings are
// defined one longer at a time, so a colour's are all there up to the longest. The first
// RUN_COLORS colours that make runs are followed; the others' runs take the plain way.
class RunCodes {
  public:
    static constexpr unsigned RUN_COLORS = 8;

    explicit RunCodes(unsigned colors) {
        std::memset(slotOf, NO_SLOT, sizeof slotOf);
        for (unsigned color = 0; color < colors; ++color) {
            lengthOf[color] = 1;
            colorOf[color] = static_cast<unsigned char>(color);
        }
    }
    RunCodes(const RunCodes &) = delete;
    RunCodes &operator=(const RunCodes &) = delete;
    ~RunCodes() {
        for (unsigned slot = 0; slot < slotsUsed; ++slot) {
            WipeSecret(byLength[slot], (reached[slot] + 1) * sizeof(std::uint16_t));
        }
        WipeSecret(lengthOf, sizeof lengthOf);
        WipeSecret(colorOf, sizeof colorOf);
    }

    void Clear() {
        for (unsigned slot = 0; slot < slotsUsed; ++slot) {
            longest[slot] = 1;
        }
    }
    // How many times its colour the string of code repeats, or 0 for another string.
    unsigned LengthOf(unsigned code) const { return lengthOf[code]; }
    unsigned ColorOf(unsigned code) const { return colorOf[code]; }
    // The longest string of the colour that is known, 1 for a colour not followed.
    unsigned Longest(unsigned color) const {
        return slotOf[color] == NO_SLOT ? 1 : longest[slotOf[color]];
    }
    unsigned CodeOf(unsigned color, unsigned length) const {
        return byLength[slotOf[color]][length];
    }
    // The new code's string is the string of code prefix and pixel.
    void Define(unsigned code, unsigned prefix, unsigned pixel) {
        const unsigned length = lengthOf[prefix];
        lengthOf[code] = 0;
        if (length == 0 || colorOf[prefix] != pixel || !Follows(pixel)) {
            return;
        }
        const unsigned slot = slotOf[pixel];
        lengthOf[code] = static_cast<std::uint16_t>(length + 1);
        colorOf[code] = static_cast<unsigned char>(pixel);
        byLength[slot][length + 1] = static_cast<std::uint16_t>(code);
        longest[slot] = static_cast<std::uint16_t>(length + 1);
        reached[slot] = reached[slot] > length + 1 ? reached[slot] : length + 1;
    }

  private:
    static constexpr unsigned char NO_SLOT = 0xFF;

    // Whether the colour's runs are followed: a colour gets a slot at its first run, while
    // there is one.
    bool Follows(unsigned color) {
        if (slotOf[color] == NO_SLOT) {
            if (slotsUsed == RUN_COLORS) {
                return false;
            }
            slotOf[color] = static_cast<unsigned char>(slotsUsed);
            byLength[slotsUsed][1] = static_cast<std::uint16_t>(color);
            longest[slotsUsed] = 1;
            reached[slotsUsed] = 1;
            ++slotsUsed;
        }
        return true;
    }

    unsigned char slotOf[256];
    unsigned slotsUsed = 0;
    std::uint16_t byLength[RUN_COLORS][LZW_CODES];
    std::uint16_t longest[RUN_COLORS] = {};
    unsigned reached[RUN_COLORS] = {};
    std::uint16_t lengthOf[LZW_CODES] = {};
    unsigned char colorOf[LZW_CODES] = {};
};

// How many of the count pixels from pixels on are color: eight at a time.
std::size_t RunOf(const unsigned char *pixels, std::size_t count, unsigned color) {
    const std::uint64_t repeated = 0x0101010101010101ull * color;
    std::size_t run = 0;
    for (; run + 8 <= count; run += 8) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, pixels + run, sizeof eight);
        const std::uint64_t differing = eight ^ repeated;
        if (differing != 0) {
            return run + static_cast<std::size_t>(__builtin_ctzll(differing) / 8);
        }
    }
    while (run < count && pixels[run] == color) {
        ++run;
    }
    return run;
}

// The most bytes count pixels can take: a code of 12 bits for each, the first clear code, a
// clear code every 4,090 codes, the last code and the end code.
std::size_t CodedRoomFor(std::size_t count) {
    return count + count / 2 + count / 1024 + 64;
}

// Codes the pixels as giflib's encoder does: the longest string known, then a new code for it
// and its next pixel, and a clear code when code 4095 would be defined. Returns the bytes
// written to out.
std::size_t CodeLzw(const unsigned char *pixels, std::size_t count, unsigned codeSize,
                    unsigned char *out, StringCodes &codes) {
    const unsigned clear = 1u << codeSize;
    const unsigned end = clear + 1;
    unsigned running = end + 1;
    CodePacker packer(out, codeSize);
    codes.Clear();
    packer.Send(clear, running);
    std::unique_ptr<RunCodes> runs(new RunCodes(clear));
    unsigned current = pixels[0];
    for (std::size_t i = 1; i < count;) {
        const unsigned pixel = pixels[i];
        const unsigned length = runs->LengthOf(current);
        if (length != 0 && runs->ColorOf(current) == pixel && length < runs->Longest(pixel)) {
            // Through the run, up to the longest string of its colour: no further is looked.
            const std::size_t wanted = runs->Longest(pixel) - length;
            const std::size_t further =
                RunOf(pixels + i, count - i < wanted ? count - i : wanted, pixel);
            const std::size_t reach = length + further;
            current = runs->CodeOf(pixel, static_cast<unsigned>(reach));
            i += reach - length;
            continue;
        }
        const std::uint32_t key = (current << 8) | pixel;
        std::uint32_t where = 0;
        const unsigned known = codes.Find(key, where);
        ++i;
        if (known != 0) {
            current = known;
            continue;
        }
        packer.Send(current, running);
        if (running >= LZW_LAST_DEFINED) {
            packer.Send(clear, running);
            running = end + 1;
            packer.Reset();
            codes.Clear();
            runs->Clear();
        } else {
            runs->Define(running, current, pixel);
            codes.Put(where, key, running++);
        }
        current = pixel;
    }
    packer.Send(current, running);
    packer.Send(end, running);
    packer.Flush();
    return packer.Written();
}

void Append(Bytes &encoded, const void *bytes, std::size_t count) {
    const auto *from = static_cast<const unsigned char *>(bytes);
    encoded.insert(encoded.end(), from, from + count);
}

void AppendByte(Bytes &encoded, unsigned value) {
    encoded.push_back(static_cast<unsigned char>(value));
}

void AppendWord(Bytes &encoded, unsigned value) {
    AppendByte(encoded, value & 0xFF);
    AppendByte(encoded, (value >> 8) & 0xFF);
}

void AppendColorTable(Bytes &encoded, const GifColorTable &table) {
    if (table.Present()) {
        Append(encoded, table.rgb, std::size_t{3} << table.bits);
    }
}

// The coded bytes in sub-blocks of 255 and a last shorter one, then the empty block.
void AppendSubBlocks(Bytes &encoded, const unsigned char *coded, std::size_t length) {
    for (std::size_t at = 0; at < length; at += SUB_BLOCK_LENGTH) {
        const std::size_t piece = length - at < SUB_BLOCK_LENGTH ? length - at : SUB_BLOCK_LENGTH;
        AppendByte(encoded, static_cast<unsigned>(piece));
        Append(encoded, coded + at, piece);
    }
    AppendByte(encoded, 0);
}

bool IsLoopApplication(const GifExtensionBlock &block) {
    return block.function == GIF_APPLICATION && block.length == 11 &&
           (std::memcmp(block.bytes, "NETSCAPE2.0", 11) == 0 ||
            std::memcmp(block.bytes, "ANIMEXTS1.0", 11) == 0);
}

// The loop count of the first frame's looping application block, or -1 without one.
int LoopCount(const GifFrame &frame) {
    for (std::size_t i = 0; i + 1 < frame.blocks.size(); ++i) {
        const GifExtensionBlock &sub = frame.blocks[i + 1];
        if (IsLoopApplication(frame.blocks[i]) && sub.function == GIF_CONTINUATION &&
            sub.length >= 3 && sub.bytes[0] == 1) {
            return sub.bytes[1] | (sub.bytes[2] << 8);
        }
    }
    return -1;
}

void AppendLoopCount(Bytes &encoded, int loopCount) {
    const unsigned char leader[3] = {0x21, GIF_APPLICATION, 11};
    Append(encoded, leader, sizeof leader);
    Append(encoded, "NETSCAPE2.0", 11);
    const unsigned char loop[5] = {3, 1, static_cast<unsigned char>(loopCount & 0xFF),
                                   static_cast<unsigned char>(loopCount >> 8), 0};
    Append(encoded, loop, sizeof loop);
}

// The frame's first graphic control block, when it has the length of one.
void AppendGraphicControl(Bytes &encoded, const GifFrame &frame) {
    for (const GifExtensionBlock &block : frame.blocks) {
        if (block.function == GIF_GRAPHIC_CONTROL) {
            if (block.length == 4) {
                const unsigned char leader[3] = {0x21, GIF_GRAPHIC_CONTROL, 4};
                Append(encoded, leader, sizeof leader);
                Append(encoded, block.bytes, 4);
                AppendByte(encoded, 0);
            }
            return;
        }
    }
}

void AppendScreen(Bytes &encoded, const GifPicture &picture) {
    Append(encoded, "GIF89a", 6);
    AppendWord(encoded, picture.width);
    AppendWord(encoded, picture.height);
    const unsigned resolution = (picture.colorResolution - 1) << 4;
    if (picture.global.Present()) {
        AppendByte(encoded, 0x80 | resolution | (picture.global.bits - 1) |
                                (picture.globalSorted ? 0x08 : 0));
    } else {
        AppendByte(encoded, resolution | 0x07);
    }
    AppendByte(encoded, picture.background);
    AppendByte(encoded, picture.aspect);
    AppendColorTable(encoded, picture.global);
}

// The coded bytes of each frame go through coded, room for the largest frame's, before they
// are cut into sub-blocks.
void AppendFrame(Bytes &encoded, const GifPicture &picture, const GifFrame &frame,
                 StringCodes &codes, PictureRoom &coded) {
    AppendGraphicControl(encoded, frame);
    AppendByte(encoded, 0x2C);
    AppendWord(encoded, frame.left);
    AppendWord(encoded, frame.top);
    AppendWord(encoded, frame.width);
    AppendWord(encoded, frame.height);
    const GifColorTable &local = frame.local;
    AppendByte(encoded,
               (local.Present() ? 0x80 | (local.bits - 1) : 0) | (frame.interlaced ? 0x40 : 0));
    AppendColorTable(encoded, local);
    const unsigned tableBits = local.Present() ? local.bits : picture.global.bits;
    const unsigned codeSize = tableBits < 2 ? 2 : tableBits;
    AppendByte(encoded, codeSize);
    const std::size_t length =
        CodeLzw(frame.pixels, frame.PixelCount(), codeSize, coded.Data(), codes);
    coded.Written(length);
    AppendSubBlocks(encoded, coded.Data(), length);
}

}  // namespace

void EncodeGif(const GifPicture &picture, Bytes &encoded) {
    AppendScreen(encoded, picture);
    const int loopCount = LoopCount(picture.frames[0]);
    if (loopCount >= 0) {
        AppendLoopCount(encoded, loopCount);
    }
    std::size_t largest = 0;
    for (const GifFrame &frame : picture.frames) {
        largest = frame.PixelCount() > largest ? frame.PixelCount() : largest;
    }
    PictureRoom coded(CodedRoomFor(largest));
    StringCodes codes;
    for (const GifFrame &frame : picture.frames) {
        AppendFrame(encoded, picture, frame, codes, coded);
    }
    AppendByte(encoded, 0x3B);
}

}  // namespace vizizovive::handwrite

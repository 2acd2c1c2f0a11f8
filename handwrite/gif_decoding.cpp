#include "handwrite/gif_decoding.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "secrets/wipe.h"

namespace vizizovive::handwrite {

namespace {

constexpr unsigned char GIF_IMAGE_INTRODUCER = 0x2C;
constexpr unsigned char GIF_EXTENSION_INTRODUCER = 0x21;
constexpr unsigned char GIF_TRAILER = 0x3B;
constexpr std::size_t GIF_SIGNATURE_LENGTH = 6;
constexpr unsigned GIF_MIN_CODE_SIZE = 2;  // what the format asks; giflib takes 0 and 1 too
constexpr unsigned GIF_MAX_CODE_SIZE = 8;
constexpr unsigned LZW_CODES = 4096;
constexpr unsigned LZW_MAX_BITS = 12;
// giflib counts every code read in its RunningCode, up to the last code plus two.
constexpr unsigned LZW_RUNNING_LIMIT = LZW_CODES + 1;
// The code reader loads four bytes where a code starts; the pixel copy writes up to sixteen at
// once. Each frame's room has so many bytes more than it holds.
constexpr std::size_t CODED_SLACK = 4;
constexpr std::size_t PIXEL_SLACK = 16;

class ByteCursor {
  public:
    explicit ByteCursor(const Bytes &bytes) : at(bytes.data()), end(bytes.data() + bytes.size()) {}

    bool Take(std::size_t count, const unsigned char *&taken) {
        if (static_cast<std::size_t>(end - at) < count) {
            return false;
        }
        taken = at;
        at += count;
        return true;
    }
    bool Byte(unsigned &value) {
        const unsigned char *taken = nullptr;
        if (!Take(1, taken)) {
            return false;
        }
        value = taken[0];
        return true;
    }
    const unsigned char *Position() const { return at; }

  private:
    const unsigned char *at;
    const unsigned char *end;
};

unsigned Little16(const unsigned char *at) {
    return static_cast<unsigned>(at[0]) | (static_cast<unsigned>(at[1]) << 8);
}

bool ReadColorTable(ByteCursor &cursor, unsigned packed, GifColorTable &table) {
    if ((packed & 0x80) == 0) {
        return true;
    }
    table.bits = (packed & 0x07) + 1;
    return cursor.Take(std::size_t{3} << table.bits, table.rgb);
}

bool ReadSubBlock(ByteCursor &cursor, unsigned function, std::vector<GifExtensionBlock> &pending,
                  unsigned &length) {
    GifExtensionBlock block;
    if (!cursor.Byte(length) || !cursor.Take(length, block.bytes)) {
        return false;
    }
    if (length > 0) {
        block.function = function;
        block.length = length;
        pending.push_back(block);
    }
    return true;
}

// An extension after its introducer: its function code, then sub-blocks up to an empty one,
// listed as giflib lists them. giflib reads on after an empty first sub-block, up to the next
// empty one, taking what lies between (an image too) as the extension's: so does this.
bool ReadExtension(ByteCursor &cursor, std::vector<GifExtensionBlock> &pending) {
    unsigned function = 0;
    unsigned length = 0;
    if (!cursor.Byte(function) || !ReadSubBlock(cursor, function, pending, length)) {
        return false;
    }
    do {
        if (!ReadSubBlock(cursor, GIF_CONTINUATION, pending, length)) {
            return false;
        }
    } while (length != 0);
    return true;
}

// Where a frame's coded data lies: its sub-blocks from the first length byte, and how many
// data bytes they hold.
struct CodedData {
    const unsigned char *firstBlock = nullptr;
    std::size_t length = 0;
    unsigned codeSize = 0;
};

bool SkipSubBlocks(ByteCursor &cursor, CodedData &coded) {
    coded.firstBlock = cursor.Position();
    for (unsigned length = 0;;) {
        const unsigned char *data = nullptr;
        if (!cursor.Byte(length) || !cursor.Take(length, data)) {
            return false;
        }
        if (length == 0) {
            return true;
        }
        coded.length += length;
    }
}

// An image after its introducer: the descriptor, the local table and where the coded data lies.
bool ReadImage(ByteCursor &cursor, GifFrame &frame, CodedData &coded) {
    const unsigned char *descriptor = nullptr;
    if (!cursor.Take(9, descriptor)) {
        return false;
    }
    frame.left = Little16(descriptor);
    frame.top = Little16(descriptor + 2);
    frame.width = Little16(descriptor + 4);
    frame.height = Little16(descriptor + 6);
    frame.interlaced = (descriptor[8] & 0x40) != 0;
    if (!ReadColorTable(cursor, descriptor[8], frame.local) || !cursor.Byte(coded.codeSize)) {
        return false;
    }
    return coded.codeSize >= GIF_MIN_CODE_SIZE && coded.codeSize <= GIF_MAX_CODE_SIZE &&
           frame.width > 0 && frame.height > 0 &&
           frame.width <= static_cast<unsigned>(INT_MAX) / frame.height &&
           SkipSubBlocks(cursor, coded);
}

// The picture's whole structure, with each frame's coded data found but not yet decoded.
bool ReadStructure(const Bytes &bytes, GifPicture &picture, std::vector<CodedData> &coded) {
    ByteCursor cursor(bytes);
    const unsigned char *header = nullptr;
    if (!cursor.Take(GIF_SIGNATURE_LENGTH + 7, header) || std::memcmp(header, "GIF", 3) != 0) {
        return false;
    }
    const unsigned char *screen = header + GIF_SIGNATURE_LENGTH;
    picture.width = Little16(screen);
    picture.height = Little16(screen + 2);
    picture.colorResolution = ((screen[4] & 0x70) >> 4) + 1;
    picture.globalSorted = (screen[4] & 0x08) != 0;
    picture.background = screen[5];
    picture.aspect = screen[6];
    if (!ReadColorTable(cursor, screen[4], picture.global)) {
        return false;
    }
    std::vector<GifExtensionBlock> pending;
    for (unsigned introducer = 0;;) {
        if (!cursor.Byte(introducer)) {
            return false;
        }
        if (introducer == GIF_TRAILER) {
            return !picture.frames.empty();
        }
        if (introducer == GIF_EXTENSION_INTRODUCER) {
            if (!ReadExtension(cursor, pending)) {
                return false;
            }
        } else if (introducer == GIF_IMAGE_INTRODUCER) {
            picture.frames.emplace_back();
            coded.emplace_back();
            if (!ReadImage(cursor, picture.frames.back(), coded.back())) {
                return false;
            }
            picture.frames.back().blocks.swap(pending);
        } else {
            return false;
        }
    }
}

// Copies a frame's sub-blocks' data into one run of bytes.
void JoinSubBlocks(const CodedData &coded, unsigned char *into) {
    const unsigned char *block = coded.firstBlock;
    for (unsigned length = *block; length != 0; length = *block) {
        std::memcpy(into, block + 1, length);
        into += length;
        block += 1 + length;
    }
}

// Where each code's string lies in the pixels already decoded, and how long it is: a string
// is copied from where it showed before, never traced code by code.
struct StringTable {
    std::uint32_t at[LZW_CODES];
    std::uint16_t length[LZW_CODES];
};

// Copies length bytes that lie distance bytes back. The strings overlap their copy only by
// the one byte of a code that names itself (distance < length); a short one is moved sixteen
// bytes at once where the room allows, the bytes past it overwritten by what follows.
inline void CopyString(unsigned char *to, std::size_t distance, std::size_t length,
                       std::size_t room) {
    const unsigned char *from = to - distance;
    if (length <= PIXEL_SLACK && distance >= PIXEL_SLACK && room >= PIXEL_SLACK) {
        std::memcpy(to, from, PIXEL_SLACK);
    } else if (distance >= length) {
        std::memcpy(to, from, length);
    } else {
        for (std::size_t i = 0; i < length; ++i) {
            to[i] = from[i];
        }
    }
}

// Decodes count pixels as giflib's decoder does, which counts each code read (RunningCode) and
// widens the codes by that count: false where giflib would refuse the data (an end code, or the
// data ending, before the last pixel) or would make a string of its own from a code beyond the
// table. What follows the last pixel is not read. room: count and PIXEL_SLACK bytes.
bool DecodeLzw(const unsigned char *data, std::size_t length, unsigned codeSize,
               unsigned char *pixels, std::size_t count, StringTable &table) {
    const unsigned clear = 1u << codeSize;
    const unsigned end = clear + 1;
    const std::uint64_t bits = std::uint64_t{length} * 8;
    unsigned running = end + 1;
    unsigned width = codeSize + 1;
    unsigned limit = 1u << width;
    unsigned next = end + 1;  // the first code the table does not hold
    std::uint64_t bit = 0;
    std::size_t written = 0;
    bool haveLast = false;
    std::size_t lastAt = 0;
    std::size_t lastLength = 0;
    while (written < count) {
        if (bit + width > bits) {
            return false;
        }
        std::uint32_t word = 0;
        std::memcpy(&word, data + (bit >> 3), sizeof word);
        const unsigned code = (word >> (bit & 7)) & ((1u << width) - 1);
        bit += width;
        if (running < LZW_RUNNING_LIMIT && ++running > limit && width < LZW_MAX_BITS) {
            limit <<= 1;
            ++width;
        }
        if (code == clear) {
            running = end + 1;
            width = codeSize + 1;
            limit = 1u << width;
            next = end + 1;
            haveLast = false;
            continue;
        }
        const std::size_t room = count - written;
        std::size_t stringLength = 1;
        if (code < clear) {
            pixels[written] = static_cast<unsigned char>(code);
        } else if (code > end && code < next) {
            stringLength = table.length[code];
            CopyString(pixels + written, written - table.at[code],
                       stringLength < room ? stringLength : room, room);
        } else if (code == next && haveLast && next == running - 2) {
            // The code being defined: the last string and its own first byte.
            stringLength = lastLength + 1;
            CopyString(pixels + written, written - lastAt,
                       stringLength < room ? stringLength : room, room);
        } else {
            return false;
        }
        if (haveLast && running - 2 >= next && running - 2 < LZW_CODES) {
            if (running - 2 != next) {
                return false;
            }
            table.at[next] = static_cast<std::uint32_t>(lastAt);
            table.length[next] = static_cast<std::uint16_t>(lastLength + 1);
            ++next;
        }
        haveLast = true;
        lastAt = written;
        lastLength = stringLength;
        written += stringLength < room ? stringLength : room;
    }
    return true;
}

class WipedStringTable {
  public:
    WipedStringTable() : table(new StringTable) {}
    WipedStringTable(const WipedStringTable &) = delete;
    WipedStringTable &operator=(const WipedStringTable &) = delete;
    ~WipedStringTable() { WipeSecret(table.get(), sizeof *table); }
    StringTable &operator*() { return *table; }

  private:
    std::unique_ptr<StringTable> table;
};

}  // namespace

bool DecodeGif(const Bytes &bytes, GifPicture &picture, GifDecodingRooms &rooms) {
    std::vector<CodedData> coded;
    if (!ReadStructure(bytes, picture, coded)) {
        return false;
    }
    std::size_t codedBytes = 0;
    std::size_t pixelBytes = 0;
    for (std::size_t i = 0; i < coded.size(); ++i) {
        codedBytes += coded[i].length + CODED_SLACK;
        pixelBytes += picture.frames[i].PixelCount() + PIXEL_SLACK;
    }
    rooms.coded = std::make_unique<PictureRoom>(codedBytes);
    rooms.pixels = std::make_unique<PictureRoom>(pixelBytes);
    unsigned char *codedAt = rooms.coded->Data();
    unsigned char *pixelsAt = rooms.pixels->Data();
    WipedStringTable table;
    for (std::size_t i = 0; i < coded.size(); ++i) {
        GifFrame &frame = picture.frames[i];
        const std::size_t count = frame.PixelCount();
        JoinSubBlocks(coded[i], codedAt);
        std::memset(codedAt + coded[i].length, 0, CODED_SLACK);
        rooms.coded->Written(static_cast<std::size_t>(codedAt - rooms.coded->Data()) +
                             coded[i].length + CODED_SLACK);
        rooms.pixels->Written(static_cast<std::size_t>(pixelsAt - rooms.pixels->Data()) + count +
                              PIXEL_SLACK);
        if (!DecodeLzw(codedAt, coded[i].length, coded[i].codeSize, pixelsAt, count, *table)) {
            return false;
        }
        frame.pixels = pixelsAt;
        codedAt += coded[i].length + CODED_SLACK;
        pixelsAt += count + PIXEL_SLACK;
    }
    return true;
}

}  // namespace vizizovive::handwrite

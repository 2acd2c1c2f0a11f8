#include "encodings/base64_decode.h"

#include <array>
#include <cstring>

#include "encodings/ascii_words.h"
#include "encodings/base64_alphabet.h"

namespace vizizovive {

namespace {

// Each table places a symbol's 6 bits where its position in a group of four puts them; any other
// byte sets bit 24, so one OR tells whether four bytes are four plain symbols.
constexpr std::uint32_t BASE64_NOT_A_SYMBOL = 1u << 24;

struct GroupTables {
    std::array<std::array<std::uint32_t, 256>, 4> place{};
    GroupTables() {
        for (int byte = 0; byte < 256; ++byte) {
            const std::uint8_t value = Base64SymbolValue(static_cast<unsigned char>(byte));
            for (int position = 0; position < 4; ++position) {
                place[position][byte] =
                    value < 64 ? std::uint32_t{value} << (6 * (3 - position)) : BASE64_NOT_A_SYMBOL;
            }
        }
    }
};

const GroupTables &Tables() {
    static const GroupTables tables;
    return tables;
}

// Made while the library loads: see "Process-wide objects" in CONTRIBUTING.md.
const bool tablesMadeAtLoad = (Tables(), true);

// The 24 bits of four symbols, or a value of BASE64_NOT_A_SYMBOL or more when one of them is not
// a plain symbol.
inline std::uint32_t GroupValue(const GroupTables &tables, const unsigned char *text) {
    return tables.place[0][text[0]] | tables.place[1][text[1]] | tables.place[2][text[2]] |
           tables.place[3][text[3]];
}

// Where the reading puts its bytes: a buffer of fixed room...
class BufferSink {
  public:
    BufferSink(unsigned char *buffer, std::uint32_t bufferRoom) : out(buffer), room(bufferRoom) {}

    std::uint32_t Room() const { return room - written; }
    std::uint32_t Written() const { return written; }
    // Whole blocks through the kernel; the symbols it took.
    std::size_t PutBlocks(const unsigned char *text, std::size_t length,
                          const BlockKernel &kernel) {
        const std::size_t done = kernel.decodeBlocks(text, length, out + written, Room());
        written += static_cast<std::uint32_t>(done / 4 * 3);
        return done;
    }
    // Six bytes in the first six of word's eight; the two after them are overwritten next.
    void PutSix(std::uint64_t word) {
        std::memcpy(out + written, &word, sizeof word);
        written += 6;
    }
    // The first count bytes of a 24-bit group, highest first.
    void PutGroup(std::uint32_t group, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) {
            out[written + i] = static_cast<unsigned char>(group >> (16 - 8 * i));
        }
        written += count;
    }

  private:
    unsigned char *out;
    std::uint32_t room;
    std::uint32_t written = 0;
};

// ... or nowhere: the same walk only counts. It takes the narrower loops, which need no kernel.
class CountingSink {
  public:
    std::uint32_t Room() const { return UINT32_MAX - written; }
    std::uint32_t Written() const { return written; }
    std::size_t PutBlocks(const unsigned char *, std::size_t, const BlockKernel &) { return 0; }
    void PutSix(std::uint64_t) { written += 6; }
    void PutGroup(std::uint32_t, std::uint32_t count) { written += count; }

  private:
    std::uint32_t written = 0;
};

// How far the reading is: the next byte, the symbols and padding seen, and the group being
// filled one symbol at a time.
struct Reading {
    std::uint32_t next = 0;
    std::uint64_t symbols = 0;
    std::uint32_t group = 0;
    int filled = 0;
    int padding = 0;
    bool AtGroupBoundary() const { return filled == 0 && padding == 0; }
};

Status NotStrict(std::size_t where) {
    return {STATUS_REFUSED, "not strict base64", where};
}

// The fast groups, at a group boundary: whole blocks through the kernel, then eight plain
// symbols at a time (six bytes in one 8-byte write while the room allows it), then a single
// group of four, and again, until the text holds something else at a boundary.
template <typename Sink>
Status ReadFastGroups(const unsigned char *text, std::uint32_t length, Sink &sink,
                      const BlockKernel &kernel, Reading &reading) {
    const GroupTables &tables = Tables();
    std::uint32_t &i = reading.next;
    for (;;) {
        const std::size_t done = sink.PutBlocks(text + i, length - i, kernel);
        i += static_cast<std::uint32_t>(done);
        reading.symbols += done;
        while (length - i >= 8 && sink.Room() >= 8) {
            const std::uint32_t first = GroupValue(tables, text + i);
            const std::uint32_t second = GroupValue(tables, text + i + 4);
            if ((first | second) >= BASE64_NOT_A_SYMBOL) {
                break;
            }
            sink.PutSix(
                BigEndianWord((std::uint64_t{first} << 40) | (std::uint64_t{second} << 16)));
            reading.symbols += 8;
            i += 8;
        }
        if (length - i < 4) {
            return {};
        }
        const std::uint32_t group = GroupValue(tables, text + i);
        if (group >= BASE64_NOT_A_SYMBOL) {
            return {};
        }
        if (sink.Room() < 3) {
            return NotStrict(i);
        }
        sink.PutGroup(group, 3);
        reading.symbols += 4;
        i += 4;
    }
}

// One byte of the walk: a blank is skipped, "=" pads the last group, a symbol joins the group,
// which goes out when it has four.
template <typename Sink>
Status ReadByte(const unsigned char *text, Sink &sink, Reading &reading) {
    const std::uint32_t at = reading.next++;
    const std::uint8_t value = Base64SymbolValue(text[at]);
    if (value == BASE64_SKIPPED) {
        return {};
    }
    if (value == BASE64_INVALID) {
        return NotStrict(at);
    }
    if (value == BASE64_PADDING) {
        if (reading.symbols % 4 < 2) {
            return NotStrict(at);
        }
        ++reading.padding;
        ++reading.symbols;
        return {};
    }
    if (reading.padding > 0) {
        return NotStrict(at);
    }
    reading.group = (reading.group << 6) | value;
    ++reading.symbols;
    if (++reading.filled == 4) {
        if (sink.Room() < 3) {
            return NotStrict(reading.next);
        }
        sink.PutGroup(reading.group, 3);
        reading.group = 0;
        reading.filled = 0;
    }
    return {};
}

// The end of the text: whole groups only, at most two "=", and a padded last group's two or
// three symbols give one or two more bytes.
template <typename Sink>
Status ReadPaddedTail(std::uint32_t length, Sink &sink, Reading &reading) {
    if (reading.symbols == 0 || reading.symbols % 4 != 0 || reading.padding > 2) {
        return NotStrict(length);
    }
    if (reading.filled >= 2) {
        const auto tail = static_cast<std::uint32_t>(reading.filled - 1);
        if (sink.Room() < tail) {
            return NotStrict(length);
        }
        sink.PutGroup(reading.group << (6 * (4 - reading.filled)), tail);
    }
    return {};
}

// The strict reading itself: the fast groups wherever a group begins, the byte walk
// everywhere else, and the padded tail.
template <typename Sink>
Status ReadStrict(const unsigned char *text, std::uint32_t length, Sink &sink,
                  const BlockKernel &kernel) {
    Reading reading;
    while (reading.next < length) {
        if (reading.AtGroupBoundary()) {
            const Status fast = ReadFastGroups(text, length, sink, kernel, reading);
            if (!fast.Ok()) {
                return fast;
            }
            if (reading.next == length) {
                break;
            }
        }
        const Status byte = ReadByte(text, sink, reading);
        if (!byte.Ok()) {
            return byte;
        }
    }
    return ReadPaddedTail(length, sink, reading);
}

}  // namespace

Status DecodeStrictBase64(const unsigned char *text, std::uint32_t length, unsigned char *out,
                          std::uint32_t room, std::uint32_t &written, const BlockKernel &kernel) {
    BufferSink sink(out, room);
    const Status status = ReadStrict(text, length, sink, kernel);
    written = status.Ok() ? sink.Written() : 0;
    return status;
}

Status DecodeStrictBase64Into(std::string_view text, std::string &bytes) {
    if (text.size() > UINT32_MAX) {
        bytes.clear();
        return NotStrict(text.size());
    }
    bytes.resize(Base64DecodedBound(text.size()));
    std::uint32_t written = 0;
    const Status status = DecodeStrictBase64(reinterpret_cast<const unsigned char *>(text.data()),
                                             static_cast<std::uint32_t>(text.size()),
                                             reinterpret_cast<unsigned char *>(&bytes[0]),
                                             static_cast<std::uint32_t>(bytes.size()), written);
    bytes.resize(written);
    return status;
}

Status DecodeStrictBase64InPlace(char *text, std::size_t length, std::size_t &decoded) {
    decoded = 0;
    if (length > UINT32_MAX) {
        return NotStrict(length);
    }
    auto *const memory = reinterpret_cast<unsigned char *>(text);
    const auto symbols = static_cast<std::uint32_t>(length);
    std::uint32_t written = 0;
    const Status status = DecodeStrictBase64(
        memory, symbols, memory, static_cast<std::uint32_t>(Base64DecodedBound(symbols)), written);
    decoded = written;
    return status;
}

Status StrictBase64DecodedSize(const unsigned char *text, std::uint32_t length,
                               std::uint32_t &size) {
    CountingSink sink;
    const Status status = ReadStrict(text, length, sink, PortableKernel());
    size = status.Ok() ? sink.Written() : 0;
    return status;
}

}  // namespace vizizovive

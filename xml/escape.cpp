#include "xml/escape.h"

#include <array>
#include <cstring>

#include "encodings/ascii_words.h"
#include "platform/code_page.h"

namespace vizizovive {

namespace {

// The longest replacement is 5 bytes; checking for 6 before each step leaves it room.
constexpr std::size_t ESCAPE_STEP_MARGIN = 6;

// The replacements of the markup bytes, with their lengths.
struct Replacement {
    const char *text;
    std::size_t length;
};

inline Replacement ReplacementOf(char byte) {
    switch (byte) {
        case '<':
            return {"&lt;", 4};
        case '&':
            return {"&amp;", 5};
        default:
            return {"&gt;", 4};
    }
}

// Eight ASCII bytes without markup are eight plain one-byte characters.
inline bool IsPlainWord(const char *text) {
    const std::uint64_t word = LoadWord(text);
    return IsAsciiWord(word) && !HasByte(word, '<') && !HasByte(word, '&') && !HasByte(word, '>');
}

// What a byte is, in one look-up: markup only among ASCII bytes, lead bytes only above it.
enum ByteClass : unsigned char {
    ESCAPE_PLAIN_BYTE = 0,
    ESCAPE_MARKUP_BYTE = 1,
    ESCAPE_LEAD_BYTE = 2
};

struct AsciiClasses {
    unsigned char of[128]{};
    constexpr AsciiClasses() {
        of[static_cast<unsigned char>('<')] = ESCAPE_MARKUP_BYTE;
        of[static_cast<unsigned char>('&')] = ESCAPE_MARKUP_BYTE;
        of[static_cast<unsigned char>('>')] = ESCAPE_MARKUP_BYTE;
    }
};
constexpr AsciiClasses ESCAPE_ASCII_CLASSES{};

inline unsigned char ClassOf(unsigned char byte, const unsigned char *leadBytes) {
    return byte < 0x80 ? ESCAPE_ASCII_CLASSES.of[byte]
                       : static_cast<unsigned char>(leadBytes[byte] << 1);
}

// The one escaping walk: runs of plain bytes, markup bytes and double-byte characters, in
// order, handed to a sink that counts them, writes them, or writes them in a room of its own.
// A lead byte of the active code page and the byte after it are one character, never replaced;
// a lead byte at the very end is a plain byte. Plain bytes, eight at a time where they can be,
// gather into one run until the next byte that is not plain.
template <typename Sink>
void WalkEscaping(const char *text, std::size_t length, Sink &sink) {
    const unsigned char *leadBytes = platform::LeadByteTable();
    std::size_t runStart = 0;
    std::size_t position = 0;
    while (position < length) {
        while (position + 8 <= length && IsPlainWord(text + position)) {
            position += 8;
        }
        unsigned char kind = ESCAPE_PLAIN_BYTE;
        while (position < length && (kind = ClassOf(static_cast<unsigned char>(text[position]),
                                                    leadBytes)) == ESCAPE_PLAIN_BYTE) {
            ++position;
        }
        if (position == length) {
            break;
        }
        if (kind == ESCAPE_LEAD_BYTE && position + 1 == length) {
            ++position;
            break;
        }
        if (position > runStart) {
            sink.Plain(text + runStart, position - runStart);
        }
        if (kind == ESCAPE_MARKUP_BYTE) {
            sink.Markup(ReplacementOf(text[position]));
            ++position;
        } else {
            sink.Pair(text + position);
            position += 2;
        }
        runStart = position;
    }
    if (position > runStart) {
        sink.Plain(text + runStart, position - runStart);
    }
}

struct LengthSink {
    std::size_t length = 0;
    void Plain(const char *, std::size_t count) { length += count; }
    void Markup(const Replacement &replacement) { length += replacement.length; }
    void Pair(const char *) { length += 2; }
};

struct WriteSink {
    char *out;
    void Plain(const char *bytes, std::size_t count) {
        // Element data is mostly short: a few bytes cost less copied in place than by a call.
        if (count <= 8) {
            for (std::size_t i = 0; i < count; ++i) {
                out[i] = bytes[i];
            }
        } else {
            std::memcpy(out, bytes, count);
        }
        out += count;
    }
    void Markup(const Replacement &replacement) {
        // Copies of a constant size are moves, not calls.
        if (replacement.length == 4) {
            std::memcpy(out, replacement.text, 4);
        } else {
            std::memcpy(out, replacement.text, 5);
        }
        out += replacement.length;
    }
    void Pair(const char *bytes) {
        out[0] = bytes[0];
        out[1] = bytes[1];
        out += 2;
    }
};

// Each character is a step, before which the room is quadrupled when the bytes written plus 6
// exceed it. A run of plain bytes is cut where such a check would grow the room, so the room
// grows exactly as it would one character at a time.
struct RoomSink {
    EscapeOutcome &outcome;
    void Step() {
        if (outcome.text.size() + ESCAPE_STEP_MARGIN > outcome.room) {
            outcome.room *= 4;
            ++outcome.growths;
        }
    }
    void Plain(const char *bytes, std::size_t count) {
        while (count > 0) {
            Step();
            // A plain byte at written + k passes the check while written + k + 6 <= room.
            const std::size_t passing = outcome.room - ESCAPE_STEP_MARGIN - outcome.text.size() + 1;
            const std::size_t taken = count < passing ? count : passing;
            outcome.text.append(bytes, taken);
            bytes += taken;
            count -= taken;
        }
    }
    void Markup(const Replacement &replacement) {
        Step();
        outcome.text.append(replacement.text, replacement.length);
    }
    void Pair(const char *bytes) {
        Step();
        outcome.text.append(bytes, 2);
    }
};

}  // namespace

EscapeOutcome EscapeTextMeasured(const char *text) {
    const std::size_t length = std::strlen(text);
    EscapeOutcome outcome{std::string(), length + length / 10 + 7, 0};
    outcome.text.reserve(outcome.room);
    RoomSink sink{outcome};
    WalkEscaping(text, length, sink);
    return outcome;
}

// The escape as one call, for the tests, the fuzzer and the benchmarks: the document escapes in
// place with WriteEscaped.
// cppcheck-suppress unusedFunction
std::string EscapeText(const char *text) {
    return std::move(EscapeTextMeasured(text).text);
}

std::size_t EscapedLength(const char *text, std::size_t length) {
    LengthSink sink;
    WalkEscaping(text, length, sink);
    return sink.length;
}

char *WriteEscaped(const char *text, std::size_t length, char *out) {
    WriteSink sink{out};
    WalkEscaping(text, length, sink);
    return sink.out;
}

}  // namespace vizizovive

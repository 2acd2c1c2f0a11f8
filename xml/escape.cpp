#include "xml/escape.h"

#include <array>
#include <cstring>

#include "codecs/ascii_words.h"
#include "platform/code_page.h"

namespace vizizovive {

namespace {

// The longest replacement is 5 bytes; checking for 6 before each step leaves it room.
constexpr std::size_t kStepMargin = 6;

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
enum ByteClass : unsigned char { kPlainByte = 0, kMarkupByte = 1, kLeadByte = 2 };

struct AsciiClasses {
    unsigned char of[128]{};
    constexpr AsciiClasses() {
        of[static_cast<unsigned char>('<')] = kMarkupByte;
        of[static_cast<unsigned char>('&')] = kMarkupByte;
        of[static_cast<unsigned char>('>')] = kMarkupByte;
    }
};
constexpr AsciiClasses kAscii{};

inline unsigned char ClassOf(unsigned char byte, const unsigned char *leadBytes) {
    return byte < 0x80 ? kAscii.of[byte] : static_cast<unsigned char>(leadBytes[byte] << 1);
}

}  // namespace

// Each character is a step, before which the room is quadrupled when the bytes written plus 6
// exceed it. A run of plain bytes is copied at once, cut where such a check would grow the room,
// so the room grows exactly as it would one character at a time.
EscapeOutcome EscapeTextMeasured(const char *text) {
    const std::size_t length = std::strlen(text);
    const unsigned char *leadBytes = platform::LeadByteTable();
    EscapeOutcome outcome{std::string(), length + length / 10 + 7, 0};
    std::string &out = outcome.text;
    out.resize(outcome.room);
    std::size_t written = 0;
    std::size_t position = 0;
    while (position < length) {
        if (written + kStepMargin > outcome.room) {
            outcome.room *= 4;
            ++outcome.growths;
            out.resize(outcome.room);
        }
        const unsigned char kind = ClassOf(static_cast<unsigned char>(text[position]), leadBytes);
        if (kind == kMarkupByte) {
            const Replacement replacement = ReplacementOf(text[position]);
            std::memcpy(&out[written], replacement.text, replacement.length);
            written += replacement.length;
            ++position;
        } else if (kind == kLeadByte && position + 1 < length) {
            out[written++] = text[position++];
            out[written++] = text[position++];
        } else {
            // Plain bytes whose steps all pass the room check: one at written + k passes while
            // written + k + 6 <= room.
            const std::size_t passing = outcome.room - kStepMargin - written + 1;
            std::size_t run = 1;
            while (run < passing && position + run < length &&
                   ClassOf(static_cast<unsigned char>(text[position + run]), leadBytes) ==
                       kPlainByte) {
                ++run;
            }
            std::memcpy(&out[written], text + position, run);
            written += run;
            position += run;
        }
    }
    out.resize(written);
    return outcome;
}

std::string EscapeText(const char *text) {
    return std::move(EscapeTextMeasured(text).text);
}

std::size_t EscapedLength(const char *text, std::size_t length) {
    const unsigned char *leadBytes = platform::LeadByteTable();
    std::size_t escaped = length;
    for (std::size_t position = 0; position < length; ++position) {
        while (position + 8 <= length && IsPlainWord(text + position)) {
            position += 8;
        }
        if (position >= length) {
            break;
        }
        const unsigned char kind = ClassOf(static_cast<unsigned char>(text[position]), leadBytes);
        if (kind == kMarkupByte) {
            escaped += ReplacementOf(text[position]).length - 1;
        } else if (kind == kLeadByte) {
            ++position;  // the byte after a lead byte is never replaced
        }
    }
    return escaped;
}

// Plain bytes are copied one by one: the texts of elements are short, and a call to copy a few
// bytes costs more than the bytes.
char *WriteEscaped(const char *text, std::size_t length, char *out) {
    const unsigned char *leadBytes = platform::LeadByteTable();
    for (std::size_t position = 0; position < length;) {
        if (position + 8 <= length && IsPlainWord(text + position)) {
            std::memcpy(out, text + position, 8);
            out += 8;
            position += 8;
            continue;
        }
        const unsigned char kind = ClassOf(static_cast<unsigned char>(text[position]), leadBytes);
        if (kind == kMarkupByte) {
            const Replacement replacement = ReplacementOf(text[position++]);
            std::memcpy(out, replacement.text, 4);
            if (replacement.length == 5) {
                out[4] = ';';  // "&amp;" has one byte more
            }
            out += replacement.length;
        } else if (kind == kLeadByte && position + 1 < length) {
            *out++ = text[position++];
            *out++ = text[position++];
        } else {
            *out++ = text[position++];
        }
    }
    return out;
}

}  // namespace vizizovive

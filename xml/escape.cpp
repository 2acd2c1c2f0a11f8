#include "xml/escape.h"

#include <cstring>

#include "platform/code_page.h"

namespace vizizovive {

namespace {

// The longest replacement is 5 bytes; checking for 6 before each step leaves it room.
constexpr std::size_t kStepMargin = 6;

const char *ReplacementOf(char byte) {
    switch (byte) {
        case '<':
            return "&lt;";
        case '&':
            return "&amp;";
        case '>':
            return "&gt;";
        default:
            return nullptr;
    }
}

}  // namespace

EscapeOutcome EscapeTextMeasured(const char *text) {
    const std::size_t length = std::strlen(text);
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
        if (const char *replacement = ReplacementOf(text[position])) {
            std::size_t size = std::strlen(replacement);
            std::memcpy(&out[written], replacement, size);
            written += size;
            ++position;
            continue;
        }
        bool pair = platform::IsLeadByte(static_cast<unsigned char>(text[position])) &&
                    position + 1 < length;
        out[written++] = text[position++];
        if (pair) {
            out[written++] = text[position++];
        }
    }
    out.resize(written);
    return outcome;
}

std::string EscapeText(const char *text) {
    return std::move(EscapeTextMeasured(text).text);
}

}  // namespace vizizovive

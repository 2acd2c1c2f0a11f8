// Element text: an element's text composed at its exact size ("<N/>", or "<N>", the data,
// "</N>"), and splices of text into the document's, growing its buffer by a step of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vizizovive {

// The longest document text: the element index keeps offsets and lengths as 32-bit signed
// numbers. Building past it raises std::bad_alloc, as running out of memory does, and changes
// no text.
constexpr std::size_t DOC_TEXT_LIMIT = INT32_MAX;

// The lengths of an element's start and end tags (0 for an empty element's end).
struct ElementTagLengths {
    std::uint32_t startTag;
    std::uint32_t endTag;
};

// Copies a name of length bytes to out and returns its end. Names are short: a loop costs less
// than a call.
inline char *CopyName(char *out, const char *name, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        out[i] = name[i];
    }
    return out + length;
}

// "<N/>" of the name's first nameLength bytes, into text (which keeps its buffer).
ElementTagLengths ComposeEmptyElement(const char *name, std::size_t nameLength, std::string &text);

// "<N>", room for dataLength bytes, "</N>" into text; returns where the data goes.
char *ComposeAroundData(const char *name, std::size_t nameLength, std::size_t dataLength,
                        std::string &text);

// The tag lengths of an element with data.
ElementTagLengths DataTagLengths(std::size_t nameLength);

// "<N>D'</N>" with the data escaped, or "<N/>" without data, into text.
ElementTagLengths ComposeElement(const char *name, std::size_t nameLength, std::string_view data,
                                 std::string &text);

// Splices replacement into text in place of count bytes at offset; a span that would reach past
// the end is cut there. A text that outgrows its buffer gets length + length / 2 + 128 bytes;
// one that would pass DOC_TEXT_LIMIT raises std::bad_alloc.
void ReplaceSpan(std::string &text, std::size_t offset, std::size_t count,
                 const std::string &replacement);

// Opens a gap of count bytes at offset (at most the length), growing as ReplaceSpan does, and
// returns where the gap starts, for the caller to fill.
char *OpenGap(std::string &text, std::size_t offset, std::size_t count);

}  // namespace vizizovive

// Element text: each element composed at its exact size, and spliced into the document's text.
#include "xml/element_text.h"

#include <cstring>
#include <new>

#include "platform/large_pages.h"
#include "secrets/secret_memory.h"
#include "xml/escape.h"

namespace vizizovive {

namespace {

constexpr std::size_t ELEM_SHORT_DATA = 256;

}  // namespace

// Elements are composed in text at their exact size, with room for the line break that follows.
// The buffer is the document's own and keeps its capacity from one element to the next; the
// element it held (the record's plain fields) is wiped when it must grow.

// "<N/>".
ElementTagLengths ComposeEmptyElement(const char *name, std::size_t nameLength, std::string &text) {
    MakeRoomFor(text, 2 * nameLength + 7);
    text.resize(nameLength + 3);
    char *out = &text[0];
    *out++ = '<';
    out = CopyName(out, name, nameLength);
    out[0] = '/';
    out[1] = '>';
    return {static_cast<std::uint32_t>(nameLength + 3), 0};
}

// "<N>", room for dataLength bytes, "</N>"; returns where the data goes.
char *ComposeAroundData(const char *name, std::size_t nameLength, std::size_t dataLength,
                        std::string &text) {
    MakeRoomFor(text, 2 * nameLength + 5 + dataLength + 2);
    text.resize(2 * nameLength + 5 + dataLength);
    char *out = &text[0];
    *out++ = '<';
    out = CopyName(out, name, nameLength);
    *out++ = '>';
    char *end = out + dataLength;
    *end++ = '<';
    *end++ = '/';
    end = CopyName(end, name, nameLength);
    *end = '>';
    return out;
}

ElementTagLengths DataTagLengths(std::size_t nameLength) {
    return {static_cast<std::uint32_t>(nameLength + 2), static_cast<std::uint32_t>(nameLength + 3)};
}

// "<N>D'</N>" with the data escaped, or "<N/>" without data.
ElementTagLengths ComposeElement(const char *name, std::size_t nameLength, std::string_view data,
                                 std::string &text) {
    if (data.empty()) {
        return ComposeEmptyElement(name, nameLength, text);
    }
    const std::size_t dataLength = data.size();
    // Short data is escaped once into a local buffer (five bytes a byte at most); long data is
    // measured first, so that it needs no room beyond its own.
    char shortEscaped[ELEM_SHORT_DATA * 5];
    const bool isShort = dataLength <= ELEM_SHORT_DATA;
    const std::size_t escapedLength =
        isShort ? static_cast<std::size_t>(WriteEscaped(data.data(), dataLength, shortEscaped) -
                                           shortEscaped)
                : EscapedLength(data.data(), dataLength);
    char *out = ComposeAroundData(name, nameLength, escapedLength, text);
    if (isShort) {
        std::memcpy(out, shortEscaped, escapedLength);
    } else {
        WriteEscaped(data.data(), dataLength, out);
    }
    return DataTagLengths(nameLength);
}

namespace {

// Puts inserted bytes in place of removed bytes at offset (both cut to the text), copied from
// source or, without one, a gap to be written, and returns where they start. A text that
// outgrows its buffer gets length + length / 2 + 128 bytes: reserve on a string that has grown
// would at least double its capacity, while a fresh one takes exactly the size asked for, and
// the text is composed there in one copy.
char *Splice(std::string &text, std::size_t offset, std::size_t removed, const char *source,
             std::size_t inserted) {
    const std::size_t length = text.size();
    offset = offset < length ? offset : length;
    removed = removed < length - offset ? removed : length - offset;
    const std::size_t newLength = length + inserted - removed;
    if (inserted > DOC_TEXT_LIMIT || newLength > DOC_TEXT_LIMIT) {
        throw std::bad_alloc();  // the index's offsets could not hold it
    }
    if (newLength <= text.capacity()) {
        if (source != nullptr) {
            text.replace(offset, removed, source, inserted);
        } else {
            text.replace(offset, removed, inserted, '\0');
        }
        return &text[offset];
    }
    std::string grown;
    platform::ReserveFreshRoom(grown, newLength + newLength / 2 + 128);
    grown.append(text, 0, offset);
    if (source != nullptr) {
        grown.append(source, inserted);
    } else {
        grown.append(inserted, '\0');
    }
    grown.append(text, offset + removed);
    // Memory from the heap holds what it held before (another allocation's bytes): the room
    // past the text is zeroed, so that a kept document buffer holds nothing past its text.
    grown.resize(grown.capacity());
    grown.resize(newLength);
    text.swap(grown);
    // The former buffer held the document so far, the record's plain fields among it.
    WipeString(grown);
    return &text[offset];
}

}  // namespace

void ReplaceSpan(std::string &text, std::size_t offset, std::size_t count,
                 const std::string &replacement) {
    Splice(text, offset, count, replacement.data(), replacement.size());
}

char *OpenGap(std::string &text, std::size_t offset, std::size_t count) {
    return Splice(text, offset, 0, nullptr, count);
}

}  // namespace vizizovive

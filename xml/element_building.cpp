// Adding elements: the text is spliced in place, then the index is linked and its offsets
// shifted, touching only the elements after the insertion point and the ancestors.
#include <charconv>
#include <cstring>
#include <new>

#include "encodings/base64_encode.h"
#include "secrets/secret_memory.h"
#include "platform/code_page.h"
#include "xml/escape.h"
#include "xml/xml_doc.h"

namespace vizizovive {

namespace {

bool IsWhitespace(char byte) {
    return byte == '\t' || byte == '\n' || byte == '\r' || byte == ' ';
}

bool IsNameEnd(char byte) {
    return IsWhitespace(byte) || std::strchr("!\"'/;<=>?\\", byte) != nullptr;
}

constexpr std::size_t ELEM_SHORT_DATA = 256;
// A composing buffer that grew past this for one large element is let go after it.
constexpr std::size_t ELEM_KEPT_CAPACITY = 64 * 1024;
// Clean data longer than this is written straight into the document's text.
constexpr std::size_t ELEM_IN_PLACE_DATA = 4 * 1024;

// Names are short: a loop costs less than a call.
inline char *CopyName(char *out, const char *name, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        out[i] = name[i];
    }
    return out + length;
}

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

}  // namespace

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
    grown.reserve(newLength + newLength / 2 + 128);
    grown.append(text, 0, offset);
    if (source != nullptr) {
        grown.append(source, inserted);
    } else {
        grown.append(inserted, '\0');
    }
    grown.append(text, offset + removed);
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

bool CXmlDoc::AddElement(const char *name, const char *data) {
    return AddElementText(name, data != nullptr ? std::string_view(data) : std::string_view());
}

bool CXmlDoc::AddElementText(const char *name, std::string_view data) {
    const std::size_t nameLength = std::strlen(name);
    if (nameLength > ELEM_NAME_LIMIT) {
        return false;
    }
    return InsertComposedElement(ComposeElement(name, nameLength, data, elementText));
}

namespace {

struct Base64Source {
    const unsigned char *bytes;
    std::size_t length;
};

void WriteBase64Source(const void *source, char *out) {
    const auto &base64 = *static_cast<const Base64Source *>(source);
    WriteBase64(base64.bytes, base64.length, out);
}

}  // namespace

bool CXmlDoc::AddBase64Element(const char *name, const unsigned char *bytes, std::size_t length) {
    const Base64Source source{bytes, length};
    return AddCleanElement(name, Base64EncodedLength(length), WriteBase64Source, &source);
}

bool CXmlDoc::AddCleanElement(const char *name, std::size_t length, CleanDataWriter write,
                              const void *source) {
    const std::size_t nameLength = std::strlen(name);
    if (nameLength > ELEM_NAME_LIMIT) {
        return false;
    }
    if (length == 0) {
        return InsertComposedElement(ComposeEmptyElement(name, nameLength, elementText));
    }
    // Long data goes straight into the document's text, with no composed copy of its own.
    if (length > ELEM_IN_PLACE_DATA && !IsStartTagOnly(parentIndex)) {
        return InsertCleanInPlace(name, nameLength, length, write, source);
    }
    char *out = ComposeAroundData(name, nameLength, length, elementText);
    write(source, out);
    return InsertComposedElement(DataTagLengths(nameLength));
}

// Splices the element composed in elementText in after the current one.
bool CXmlDoc::InsertComposedElement(ElementTagLengths tags) {
    std::string &text = elementText;
    const auto length = static_cast<std::int32_t>(text.size());

    const std::int32_t entry = AllocateEntry();
    const std::int32_t parent = parentIndex;
    std::int32_t reference = currentIndex;
    const Insertion insertion = InsertNodeText(parent, reference, text);
    RecordElement(entry, parent, reference, insertion.offset, length, tags,
                  static_cast<std::int32_t>(text.size()) - insertion.replaced);
    if (text.capacity() > ELEM_KEPT_CAPACITY) {
        WipeString(text);
        std::string().swap(text);
    }
    return true;
}

// "<N>", the data, "</N>" and the line break, written into a gap of the document's text where
// InsertNodeText would splice them (the parent has an end tag of its own).
bool CXmlDoc::InsertCleanInPlace(const char *name, std::size_t nameLength, std::size_t dataLength,
                                 CleanDataWriter write, const void *source) {
    const std::size_t elementLength = 2 * nameLength + 5 + dataLength;
    const std::int32_t entry = AllocateEntry();
    const std::int32_t parent = parentIndex;
    std::int32_t reference = currentIndex;
    const std::int32_t offset = NodeTextOffset(parent, reference);
    char *out = OpenGap(docText, static_cast<std::size_t>(offset), elementLength + 2);
    *out++ = '<';
    out = CopyName(out, name, nameLength);
    *out++ = '>';
    write(source, out);
    out += dataLength;
    *out++ = '<';
    *out++ = '/';
    out = CopyName(out, name, nameLength);
    *out++ = '>';
    out[0] = '\r';
    out[1] = '\n';
    RecordElement(entry, parent, reference, offset, static_cast<std::int32_t>(elementLength),
                  DataTagLengths(nameLength), static_cast<std::int32_t>(elementLength + 2));
    return true;
}

// Fills in the new entry, links it after reference and moves what follows by change bytes.
void CXmlDoc::RecordElement(std::int32_t entry, std::int32_t parent, std::int32_t reference,
                            std::int32_t offset, std::int32_t length, ElementTagLengths tags,
                            std::int32_t change) {
    ElementEntry &added = At(entry);
    added.start = offset;
    added.length = length;
    added.SetTagLengths(tags.startTag, tags.endTag);
    added.firstChild = 0;
    added.flagsAndLevel = 0;
    LinkElement(parent, reference, entry);
    ShiftOffsets(entry, change);
    SetPosition(parent, entry, 0);
}

bool CXmlDoc::AddElement(const char *name, std::int32_t value) {
    char digits[16];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
    return AddElementText(name, std::string_view(digits, written.ptr - digits));
}

bool CXmlDoc::IsStartTagOnly(std::int32_t index) const {
    return index != 0 && At(index).StartTagLength() == static_cast<std::uint32_t>(At(index).length);
}

// Passes over whitespace from offset when it runs up to markup or the end of the text.
std::int32_t CXmlDoc::SkipWhitespaceToMarkup(std::int32_t offset) const {
    std::size_t position = static_cast<std::size_t>(offset);
    while (position < docText.size() && IsWhitespace(docText[position])) {
        ++position;
    }
    if (position == docText.size() || docText[position] == '<') {
        return static_cast<std::int32_t>(position);
    }
    return offset;
}

// Where the text of a new element goes after reference (or as the parent's first child), for a
// parent with an end tag of its own; reference becomes the sibling the element follows.
std::int32_t CXmlDoc::NodeTextOffset(std::int32_t parent, std::int32_t &reference) const {
    const ElementEntry &p = At(parent);
    const std::int32_t offset =
        reference != 0 ? At(reference).start + At(reference).length
                       : p.start + p.length - static_cast<std::int32_t>(p.EndTagLength());
    if (reference == 0 && p.firstChild != 0) {
        reference = At(p.firstChild).prevSibling;
    }
    return SkipWhitespaceToMarkup(offset);
}

CXmlDoc::Insertion CXmlDoc::InsertNodeText(std::int32_t parent, std::int32_t &reference,
                                           std::string &text) {
    text.push_back('\r');
    text.push_back('\n');
    if (!IsStartTagOnly(parent)) {
        const std::int32_t offset = NodeTextOffset(parent, reference);
        ReplaceSpan(docText, static_cast<std::size_t>(offset), 0, text);
        return {offset, 0};
    }
    const ElementEntry &p = At(parent);
    std::int32_t offset = reference != 0
                              ? At(reference).start + At(reference).length
                              : p.start + static_cast<std::int32_t>(p.StartTagLength()) - 1;
    if (reference == 0 && p.firstChild != 0) {
        reference = At(p.firstChild).prevSibling;
    }

    // "<P/>" becomes "<P>", CR LF, the element, CR LF and "</P>": the "/" is replaced and the
    // old ">" closes the new end tag.
    offset += 2;
    const std::string parentName = GetTagName(parent);
    std::string spliced;
    spliced.reserve(3 + text.size() + 2 + parentName.size());
    spliced.append(">\r\n").append(text).append("</").append(parentName);
    ReplaceSpan(docText, static_cast<std::size_t>(p.start + p.length - 2), 1, spliced);
    text.swap(spliced);
    // The former text was the element, data and all.
    WipeString(spliced);
    ElementEntry &rewritten = At(parent);
    rewritten.SetTagLengths(rewritten.StartTagLength() - 1,
                            static_cast<std::uint32_t>(parentName.size() + 3));
    return {offset, 1};
}

// Moves every element that starts after the change at index by change bytes and lengthens
// every ancestor, up to entry 0, by the same amount.
void CXmlDoc::ShiftOffsets(std::int32_t index, std::int32_t change) {
    if (At(index).StartTagLength() == 0) {
        return;
    }
    std::int32_t boundary = At(index).parent;
    std::int32_t current = index;
    for (;;) {
        bool mayDescend = true;
        if (current == boundary) {
            boundary = At(current).parent;
            mayDescend = false;
        }
        std::int32_t next;
        if (mayDescend && At(current).firstChild != 0) {
            next = At(current).firstChild;
        } else if (At(current).nextSibling != 0) {
            next = At(current).nextSibling;
        } else {
            std::int32_t ancestor = At(current).parent;
            while (ancestor != boundary && At(ancestor).nextSibling == 0) {
                ancestor = At(ancestor).parent;
            }
            next = ancestor == boundary ? boundary : At(ancestor).nextSibling;
        }
        if (next == boundary) {
            At(next).length += change;
        } else {
            At(next).start += change;
        }
        current = next;
        if (At(current).StartTagLength() == 0) {
            return;
        }
    }
}

void CXmlDoc::LinkElement(std::int32_t parent, std::int32_t after, std::int32_t element) {
    ElementEntry &added = At(element);
    added.parent = parent;
    if (after != 0) {
        added.flagsAndLevel &= ~ELEM_FIRST;
        added.nextSibling = At(after).nextSibling;
        if (added.nextSibling != 0) {
            At(added.nextSibling).prevSibling = element;
        } else {
            At(At(parent).firstChild).prevSibling = element;
        }
        At(after).nextSibling = element;
        added.prevSibling = after;
    } else {
        added.flagsAndLevel |= ELEM_FIRST;
        const std::int32_t first = At(parent).firstChild;
        if (first != 0) {
            added.nextSibling = first;
            added.prevSibling = At(first).prevSibling;
            At(first).prevSibling = element;
            At(first).flagsAndLevel &= ~ELEM_FIRST;
        } else {
            added.nextSibling = 0;
            added.prevSibling = element;
        }
        At(parent).firstChild = element;
    }
    if (parent != 0) {
        added.SetLevel(At(parent).Level() + 1);
    }
}

std::string CXmlDoc::GetTagName(std::int32_t index) const {
    if (index == 0) {
        return std::string();
    }
    std::size_t position = static_cast<std::size_t>(At(index).start) + 1;
    while (position < docText.size() && IsWhitespace(docText[position])) {
        ++position;
    }
    const std::size_t begin = position;
    while (position < docText.size() && !IsNameEnd(docText[position])) {
        bool lead = platform::IsLeadByte(static_cast<unsigned char>(docText[position]));
        position += lead && position + 1 < docText.size() ? 2 : 1;
    }
    if (position == begin && position < docText.size()) {
        ++position;
    }
    return docText.substr(begin, position - begin);
}

}  // namespace vizizovive

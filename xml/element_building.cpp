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

// A composing buffer that grew past this for one large element is let go after it.
constexpr std::size_t ELEM_KEPT_CAPACITY = 64 * 1024;
// Clean data longer than this is written straight into the document's text.
constexpr std::size_t ELEM_IN_PLACE_DATA = 4 * 1024;

}  // namespace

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

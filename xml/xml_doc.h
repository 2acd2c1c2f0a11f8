// An XML document kept as one text with an index of the elements that lie in it.
//
// The text is the master copy. Building splices new text in place and patches the offsets of
// the index, so the index never has to be rebuilt by reading the text again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "xml/element_index.h"
#include "xml/element_text.h"

namespace vizizovive {

constexpr std::int32_t NODE_NONE = 0;
constexpr std::int32_t NODE_ELEMENT = 1;

// Names of up to this many bytes fit the packed tag lengths of an entry.
constexpr std::size_t ELEM_NAME_LIMIT = ELEM_END_TAG_LIMIT - 3;

class CXmlDoc {
  public:
    CXmlDoc();
    CXmlDoc(const CXmlDoc &) = delete;
    CXmlDoc &operator=(const CXmlDoc &) = delete;
    ~CXmlDoc();

    // For the tests and tools: a copy of the text (the conversion takes it with TakeDocText).
    std::string GetDocText() const { return docText; }
    // Gives a new, empty document buffer's memory to grow its text in (the buffer is emptied).
    void AdoptTextBuffer(std::string &&buffer) {
        docText = std::move(buffer);
        docText.clear();
    }
    // Moves the text out; the document holds no text afterwards and is only to be destroyed.
    std::string TakeDocText() { return std::move(docText); }

    // The current element becomes the parent and its current child the current element.
    [[nodiscard]] bool EnterElement();

    // Adds an element beside the current one (or as the first child after EnterElement) and
    // makes it current. Null or empty data writes "<name/>". Returns false, changing nothing,
    // for a name longer than ELEM_NAME_LIMIT bytes.
    [[nodiscard]] bool AddElement(const char *name, const char *data = nullptr);
    [[nodiscard]] bool AddElement(const char *name, std::int32_t value);
    // The same with data of a given length (escaped as above).
    [[nodiscard]] bool AddElementText(const char *name, std::string_view data);
    // An element whose data is the base64 text of length bytes, written straight into place:
    // base64 holds no markup, so it needs no escaping and no copy of its own.
    [[nodiscard]] bool AddBase64Element(const char *name, const unsigned char *bytes,
                                        std::size_t length);
    // Writes a clean element's data, exactly its length in bytes, at out.
    using CleanDataWriter = void (*)(const void *source, char *out);
    // An element whose data is length bytes of text as it stands in the document (nothing in
    // it to escape), written by write straight into place: no escaping walk and, for long data,
    // no copy of its own.
    [[nodiscard]] bool AddCleanElement(const char *name, std::size_t length, CleanDataWriter write,
                                       const void *source);

    std::string GetTagName(std::int32_t index) const;

    // A read-only view of the index and the position, for tests and tools.
    const ElementEntry &Entry(std::int32_t index) const { return (*elementIndex)[index]; }
    std::int32_t ParentIndex() const { return parentIndex; }
    std::int32_t CurrentIndex() const { return currentIndex; }
    std::int32_t ChildIndex() const { return childIndex; }
    std::int32_t NextFreshIndex() const { return nextFreshIndex; }
    std::int32_t NodeType() const { return nodeType; }
    std::int32_t IndexCapacity() const { return elementIndex->capacity; }
    std::int32_t IndexSegmentSlots() const { return elementIndex->segmentSlots; }

  private:
    // Tests place the position anywhere in the tree through this.
    friend struct CXmlDocTesting;

    struct Insertion {
        std::int32_t offset;    // where the new element starts
        std::int32_t replaced;  // bytes of the former text that the splice replaced
    };

    [[nodiscard]] bool InsertComposedElement(ElementTagLengths tags);
    [[nodiscard]] bool InsertCleanInPlace(const char *name, std::size_t nameLength,
                                          std::size_t dataLength, CleanDataWriter write,
                                          const void *source);
    void RecordElement(std::int32_t entry, std::int32_t parent, std::int32_t reference,
                       std::int32_t offset, std::int32_t length, ElementTagLengths tags,
                       std::int32_t change);
    std::int32_t NodeTextOffset(std::int32_t parent, std::int32_t &reference) const;
    void SetPosition(std::int32_t parent, std::int32_t current, std::int32_t child);
    std::int32_t AllocateEntry();
    void ReserveEntries(std::int32_t count);
    bool IsStartTagOnly(std::int32_t index) const;
    std::int32_t SkipWhitespaceToMarkup(std::int32_t offset) const;
    Insertion InsertNodeText(std::int32_t parent, std::int32_t &reference, std::string &text);
    void ShiftOffsets(std::int32_t index, std::int32_t change);
    void LinkElement(std::int32_t parent, std::int32_t after, std::int32_t element);
    ElementEntry &At(std::int32_t index) { return (*elementIndex)[index]; }
    const ElementEntry &At(std::int32_t index) const { return (*elementIndex)[index]; }

    std::string docText;
    std::int32_t parentIndex = 0;
    std::int32_t currentIndex = 0;
    std::int32_t childIndex = 0;
    std::int32_t nextFreshIndex = 0;
    std::int32_t nodeType = NODE_NONE;
    std::unique_ptr<ElementIndex> elementIndex;
    // The text of the element being added, kept between calls for its capacity unless it grew
    // past ELEM_KEPT_CAPACITY.
    std::string elementText;
};

}  // namespace vizizovive

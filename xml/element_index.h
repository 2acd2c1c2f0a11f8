// The element index of a document: eight-word entries in segments of 65,536.
#pragma once

#include <cstdint>

namespace vizizovive {

constexpr std::uint32_t ELEM_FIRST = 0x00080000;  // set on the first child of its parent
constexpr std::int32_t ELEM_SEGMENT_SIZE = 65536;
constexpr std::uint32_t ELEM_START_TAG_LIMIT = (1u << 22) - 1;
constexpr std::uint32_t ELEM_END_TAG_LIMIT = (1u << 10) - 1;

// Where one element lies in the document text, and its tree links. Index 0 names the document.
struct ElementEntry {
    std::int32_t start;           // offset of the "<" of the start tag
    std::int32_t length;          // from start to the end of the end tag (or of "<name/>")
    std::uint32_t tagLengths;     // bits 0-21 start tag length, bits 22-31 end tag length
    std::uint32_t flagsAndLevel;  // bits 0-15 level, bits 16-31 flags
    std::int32_t parent;
    std::int32_t firstChild;
    std::int32_t nextSibling;
    std::int32_t prevSibling;  // the first child names the last child

    constexpr std::uint32_t StartTagLength() const { return tagLengths & ELEM_START_TAG_LIMIT; }
    constexpr std::uint32_t EndTagLength() const { return tagLengths >> 22; }
    constexpr void SetTagLengths(std::uint32_t startTag, std::uint32_t endTag) {
        tagLengths = (startTag & ELEM_START_TAG_LIMIT) | (endTag << 22);
    }
    constexpr std::uint32_t Level() const { return flagsAndLevel & 0xFFFF; }
    constexpr void SetLevel(std::uint32_t level) {
        flagsAndLevel = (flagsAndLevel & 0xFFFF0000u) | (level & 0xFFFF);
    }
    constexpr bool IsFirst() const { return (flagsAndLevel & ELEM_FIRST) != 0; }
};

static_assert(sizeof(ElementEntry) == 8 * sizeof(std::uint32_t), "an entry is eight words");

// The packed words, checked where the compiler can see them: start tag in bits 0-21, end tag in
// bits 22-31, level in bits 0-15, flags (ELEM_FIRST among them) in bits 16-31.
constexpr ElementEntry PackedEntryForCheck() {
    ElementEntry entry{};
    entry.SetTagLengths(ELEM_START_TAG_LIMIT, 11);
    entry.flagsAndLevel = ELEM_FIRST;
    entry.SetLevel(0xFFFF);
    return entry;
}
static_assert(PackedEntryForCheck().tagLengths == (0x3FFFFFu | (11u << 22)), "tag lengths");
static_assert(PackedEntryForCheck().StartTagLength() == 0x3FFFFF, "start tag length");
static_assert(PackedEntryForCheck().EndTagLength() == 11, "end tag length");
static_assert(PackedEntryForCheck().flagsAndLevel == (ELEM_FIRST | 0xFFFFu), "flags and level");
static_assert((ELEM_FIRST & 0xFFFFu) == 0, "ELEM_FIRST is a flag bit, above the level");

// Segment k holds the entries k * 65536 to k * 65536 + 65535. Every segment but the last is
// full; entries are not initialised when they are allocated.
struct ElementIndex {
    ElementEntry **segments = nullptr;
    std::int32_t capacity = 0;
    std::int32_t segmentSlots = 0;

    ElementIndex() = default;
    ElementIndex(const ElementIndex &) = delete;
    ElementIndex &operator=(const ElementIndex &) = delete;
    ~ElementIndex();

    ElementEntry &operator[](std::int32_t index) { return segments[index >> 16][index & 0xFFFF]; }
    const ElementEntry &operator[](std::int32_t index) const {
        return segments[index >> 16][index & 0xFFFF];
    }

    // Enlarges the index towards newCapacity (above capacity) by at most one segment. Either
    // all of it happens or, when memory runs out, nothing does.
    void GrowIndex(std::int32_t newCapacity);
};

}  // namespace vizizovive

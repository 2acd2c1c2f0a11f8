// The element tree: where each element lies in the index, how a new one is linked among its
// siblings, and the offsets that move when the text before them changes.
#include "xml/xml_doc.h"

namespace vizizovive {

void CXmlDoc::SetPosition(std::int32_t parent, std::int32_t current, std::int32_t child) {
    parentIndex = parent;
    currentIndex = current;
    childIndex = child;
    nodeType = current != 0 ? NODE_ELEMENT : NODE_NONE;
}

std::int32_t CXmlDoc::AllocateEntry() {
    if (nextFreshIndex == elementIndex->capacity) {
        ReserveEntries(0);
    }
    return nextFreshIndex++;
}

// Without a count, room for half again as many entries as have been handed out.
void CXmlDoc::ReserveEntries(std::int32_t count) {
    if (count == 0) {
        count = nextFreshIndex + nextFreshIndex / 2;
    }
    if (elementIndex->capacity < count) {
        elementIndex->GrowIndex(count);
    }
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

}  // namespace vizizovive

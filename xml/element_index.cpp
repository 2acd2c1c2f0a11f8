/*
 * Grows and frees the segmented storage behind a document's element index. Growth replaces at most
 * the last segment and the pointer table, so entries in earlier segments keep their addresses,
 * while references into the last one may dangle.
 */
#include "xml/element_index.h"

#include <algorithm>
#include <memory>

namespace vizizovive {

namespace {

// Rounds up: 65,536 entries take one segment, 65,537 take two.
std::int32_t SegmentCount(std::int32_t capacity) {
    return capacity == 0 ? 0 : ((capacity - 1) >> 16) + 1;
}

}  // namespace

ElementIndex::~ElementIndex() {
    for (std::int32_t k = 0; k < SegmentCount(capacity); ++k) {
        delete[] segments[k];
    }
    delete[] segments;
}

void ElementIndex::GrowIndex(std::int32_t newCapacity) {
    std::int32_t lastSeg = capacity == 0 ? 0 : (capacity - 1) >> 16;
    std::int32_t newLastSeg = (newCapacity - 1) >> 16;
    // A larger request stops at the end of the next segment: from capacity 0, asking for 200,000
    // gives 131,072.
    if (newLastSeg > lastSeg + 1) {
        newLastSeg = lastSeg + 1;
        newCapacity = (lastSeg + 2) * ELEM_SEGMENT_SIZE;
    }
    // Zero only for an empty index, whose first slot holds no array yet to copy or delete.
    const std::int32_t used = capacity - lastSeg * ELEM_SEGMENT_SIZE;

    // Everything is allocated before anything changes, so a failed allocation leaves the index
    // as it was.
    std::unique_ptr<ElementEntry *[]> newSlots;
    if (segmentSlots <= newLastSeg) {
        newSlots.reset(new ElementEntry *[2 * newLastSeg + 4]);
    }
    std::unique_ptr<ElementEntry[]> filledLast;
    if (lastSeg < newLastSeg && used < ELEM_SEGMENT_SIZE) {
        filledLast.reset(new ElementEntry[ELEM_SEGMENT_SIZE]);
    }
    std::unique_ptr<ElementEntry[]> newSegment(
        new ElementEntry[newCapacity - newLastSeg * ELEM_SEGMENT_SIZE]);

    if (newSlots) {
        std::copy(segments, segments + SegmentCount(capacity), newSlots.get());
        delete[] segments;
        segments = newSlots.release();
        segmentSlots = 2 * newLastSeg + 4;
    }
    // Indexing relies on full segments before the last, so a partial one is enlarged to 65,536
    // entries before another follows.
    if (filledLast) {
        if (used > 0) {
            std::copy(segments[lastSeg], segments[lastSeg] + used, filledLast.get());
            delete[] segments[lastSeg];
        }
        segments[lastSeg] = filledLast.release();
    }
    if (newLastSeg == lastSeg && used > 0) {
        std::copy(segments[lastSeg], segments[lastSeg] + used, newSegment.get());
        delete[] segments[lastSeg];
    }
    segments[newLastSeg] = newSegment.release();
    capacity = newCapacity;
}

}  // namespace vizizovive

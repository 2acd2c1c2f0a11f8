#include "xml/element_index.h"

#include <gtest/gtest.h>

#include <vector>

#include "xml/xml_doc.h"

namespace vizizovive {
namespace {

// The start tag length has the low 22 bits and the end tag length the high 10, so both limits
// together fill the word. Setting the level must leave the flag beside it alone.
TEST(ElementEntry, PacksTagLengthsAndLevelIntoTheirBits) {
    ElementEntry entry{};
    entry.SetTagLengths(ELEM_START_TAG_LIMIT, ELEM_END_TAG_LIMIT);
    EXPECT_EQ(entry.tagLengths, 0xFFFFFFFFu);
    entry.SetTagLengths(10, 11);
    EXPECT_EQ(entry.tagLengths, 10u | (11u << 22));
    EXPECT_EQ(entry.StartTagLength(), 10u);
    EXPECT_EQ(entry.EndTagLength(), 11u);
    entry.flagsAndLevel = ELEM_FIRST;
    entry.SetLevel(3);
    EXPECT_EQ(entry.flagsAndLevel, ELEM_FIRST | 3u);
    EXPECT_TRUE(entry.IsFirst());
}

// Index 0 is both the document's own entry and the value for "none", so the first element gets 1.
// The fields are joined with OR because the result is 0 only when every one of them is.
TEST(CXmlDoc, ANewDocumentHasEightEntriesAndNoPosition) {
    CXmlDoc doc;
    EXPECT_EQ(doc.GetDocText(), "");
    EXPECT_EQ(doc.IndexCapacity(), 8);
    EXPECT_EQ(doc.IndexSegmentSlots(), 4);
    EXPECT_EQ(doc.NextFreshIndex(), 1);
    EXPECT_EQ(doc.ParentIndex(), 0);
    EXPECT_EQ(doc.CurrentIndex(), 0);
    EXPECT_EQ(doc.ChildIndex(), 0);
    EXPECT_EQ(doc.NodeType(), NODE_NONE);
    const ElementEntry &root = doc.Entry(0);
    EXPECT_EQ(root.start | root.length | static_cast<int>(root.tagLengths) |
                  static_cast<int>(root.flagsAndLevel) | root.parent | root.firstChild |
                  root.nextSibling | root.prevSibling,
              0);
    EXPECT_FALSE(doc.EnterElement());
}

TEST(CXmlDoc, TheIndexGrowsByHalfWhenItRunsOut) {
    CXmlDoc doc;
    std::vector<int> capacities{doc.IndexCapacity()};
    for (int i = 1; i <= 40; ++i) {
        EXPECT_TRUE(doc.AddElement("e"));
        ASSERT_EQ(doc.CurrentIndex(), i);
        if (doc.IndexCapacity() != capacities.back()) {
            capacities.push_back(doc.IndexCapacity());
            if (capacities.size() == 2) {
                EXPECT_EQ(i, 8) << "the eighth entry is the first past the initial 8";
            }
        }
    }
    EXPECT_EQ(capacities, (std::vector<int>{8, 12, 18, 27, 40, 60}));
}

TEST(ElementIndex, FromNothingOneSegmentOfTheAskedSizeAndFourSlots) {
    ElementIndex index;
    index.GrowIndex(10);
    EXPECT_EQ(index.capacity, 10);
    EXPECT_EQ(index.segmentSlots, 4);
    ASSERT_NE(index.segments[0], nullptr);
}

// Asking for 300,000 from one full segment adds just one more, giving 131,072. The first segment
// must not move, or pointers to its entries would dangle.
TEST(ElementIndex, GrowsByOneFullSegmentAtMostAndKeepsTheFirst) {
    ElementIndex index;
    index.GrowIndex(65536);
    index[65535].start = 77;
    ElementEntry *first = index.segments[0];
    index.GrowIndex(300000);
    EXPECT_EQ(index.capacity, 131072);
    EXPECT_EQ(index.segments[0], first);
    EXPECT_EQ(index[65535].start, 77);
    EXPECT_EQ(index.segmentSlots, 4);
}

// The second segment first holds 4 entries and then 98,310 - 65,536 = 32,774. Its block may move
// when enlarged, so the test checks its entries by value and compares pointers only for the full
// segment.
TEST(ElementIndex, EnlargesAPartialLastSegmentKeepingItsEntries) {
    ElementIndex index;
    index.GrowIndex(65536);
    index.GrowIndex(65540);
    for (int i = 0; i < 4; ++i) {
        index[65536 + i].start = 1000 + i;
    }
    ElementEntry *first = index.segments[0];
    index.GrowIndex(98310);
    EXPECT_EQ(index.capacity, 98310);
    EXPECT_EQ(index.segments[0], first);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(index[65536 + i].start, 1000 + i);
    }
    index[98309].start = 5;  // the enlarged segment reaches the new capacity
    EXPECT_EQ(index[98309].start, 5);
}

// One call can do both steps: the first segment grows from 100 to 65,536 entries, and the next
// takes the remaining 4,464.
TEST(ElementIndex, FillsAPartialSegmentBeforeAddingTheNext) {
    ElementIndex index;
    index.GrowIndex(100);
    index[99].start = 9;
    index.GrowIndex(70000);
    EXPECT_EQ(index.capacity, 70000);
    EXPECT_EQ(index[99].start, 9);
    index[65535].start = 1;
    index[69999].start = 2;
    EXPECT_EQ(index[65535].start + index[69999].start, 3);
}

// The fifth segment has number 4 and finds the four slots used, so the array grows to 2 * 4 + 4 =
// 12.
TEST(ElementIndex, SlotArrayGrowsToTwiceTheNewLastSegmentPlusFour) {
    ElementIndex index;
    std::vector<int> slots;
    for (int segments = 1; segments <= 6; ++segments) {
        index.GrowIndex(segments * 65536);
        slots.push_back(index.segmentSlots);
    }
    EXPECT_EQ(slots, (std::vector<int>{4, 4, 4, 4, 12, 12}));
}

TEST(CXmlDoc, EnterElementWithoutAChildLeavesNoCurrentElement) {
    CXmlDoc doc;
    EXPECT_TRUE(doc.AddElement("a"));
    ASSERT_TRUE(doc.EnterElement());
    EXPECT_EQ(doc.ParentIndex(), 1);
    EXPECT_EQ(doc.CurrentIndex(), 0);
    EXPECT_EQ(doc.ChildIndex(), 0);
    EXPECT_EQ(doc.NodeType(), NODE_NONE);
    EXPECT_FALSE(doc.EnterElement());
    EXPECT_EQ(doc.ParentIndex(), 1);
}

}  // namespace
}  // namespace vizizovive

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include <cstdint>
#include <cstring>
#include <string>

#include "encodings/base64_encode.h"
#include "xml/xml_doc.h"

namespace vizizovive {

struct CXmlDocTesting {
    // Sets the position directly, with no current child, so that a test can insert elsewhere than
    // after the newest element. A current of 0 with a parent set means inside that parent but at
    // no child yet, as EnterElement leaves it.
    static void SetPosition(CXmlDoc &doc, std::int32_t parent, std::int32_t current) {
        doc.SetPosition(parent, current, 0);
    }
};

namespace {

// The three worked steps of building the merge-data document's start.
class WorkedExample : public ::testing::Test {
  protected:
    // Each test gets a new fixture and so an empty document, which is why the element indexes
    // below start at 1 every time.
    CXmlDoc doc;
};

// An element's length leaves out the line break after it, while entry 0 counts it: "<sealinfo/>"
// is 11 characters and the document 13. An end tag length of 0 marks an element written as one
// tag. A first sibling's prevSibling names the last sibling, which for a lone element is itself.
TEST_F(WorkedExample, RootWithoutData) {
    ASSERT_TRUE(doc.AddElement("sealinfo"));
    EXPECT_EQ(doc.GetDocText(), "<sealinfo/>\r\n");
    EXPECT_EQ(doc.CurrentIndex(), 1);
    const ElementEntry &root = doc.Entry(1);
    EXPECT_EQ(root.start, 0);
    EXPECT_EQ(root.length, 11);
    EXPECT_EQ(root.StartTagLength(), 11u);
    EXPECT_EQ(root.EndTagLength(), 0u);
    EXPECT_EQ(root.Level(), 0u);
    EXPECT_TRUE(root.IsFirst());
    EXPECT_EQ(root.prevSibling, 1);
    EXPECT_EQ(doc.Entry(0).firstChild, 1);
    EXPECT_EQ(doc.Entry(0).length, 13);
}

TEST_F(WorkedExample, FirstChildRewritesTheParentTag) {
    EXPECT_TRUE(doc.AddElement("sealinfo"));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.AddElement("sealmode", 1));
    EXPECT_EQ(doc.GetDocText(), "<sealinfo>\r\n<sealmode>1</sealmode>\r\n</sealinfo>\r\n");
    const ElementEntry &root = doc.Entry(1);
    EXPECT_EQ(root.StartTagLength(), 10u);
    EXPECT_EQ(root.EndTagLength(), 11u);
    EXPECT_EQ(root.length, 47);
    const ElementEntry &mode = doc.Entry(2);
    EXPECT_EQ(mode.start, 12);
    EXPECT_EQ(mode.length, 22);
    EXPECT_EQ(mode.StartTagLength(), 10u);
    EXPECT_EQ(mode.EndTagLength(), 11u);
    EXPECT_EQ(mode.Level(), 1u);
    EXPECT_EQ(mode.parent, 1);
    EXPECT_TRUE(mode.IsFirst());
    EXPECT_EQ(root.firstChild, 2);
    EXPECT_EQ(doc.Entry(0).length, 49);
}

TEST_F(WorkedExample, SecondChildGoesBeforeTheEndTagWithEscapedData) {
    EXPECT_TRUE(doc.AddElement("sealinfo"));
    EXPECT_TRUE(doc.EnterElement());
    EXPECT_TRUE(doc.AddElement("sealmode", 1));
    ASSERT_TRUE(doc.AddElement("sealname", "x<y"));
    EXPECT_EQ(doc.GetDocText(),
              "<sealinfo>\r\n<sealmode>1</sealmode>\r\n<sealname>x&lt;y</sealname>\r\n"
              "</sealinfo>\r\n");
    const ElementEntry &mode = doc.Entry(2);
    const ElementEntry &name = doc.Entry(3);
    EXPECT_TRUE(mode.IsFirst());
    EXPECT_FALSE(name.IsFirst());
    EXPECT_EQ(mode.nextSibling, 3);
    EXPECT_EQ(mode.prevSibling, 3);
    EXPECT_EQ(name.prevSibling, 2);
    EXPECT_EQ(name.nextSibling, 0);
    EXPECT_EQ(name.start, 36);
    EXPECT_EQ(name.length, 27);
    EXPECT_EQ(doc.Entry(1).length, 76);
    EXPECT_EQ(doc.Entry(0).length, static_cast<int>(doc.GetDocText().size()));
}

TEST(AddElement, EmptyDataWritesAnEmptyElementTag) {
    CXmlDoc doc;
    EXPECT_TRUE(doc.AddElement("name", ""));
    EXPECT_EQ(doc.GetDocText(), "<name/>\r\n");
}

TEST(AddElement, IntegersAreSignedDecimal) {
    CXmlDoc doc;
    EXPECT_TRUE(doc.AddElement("a", -1));
    EXPECT_TRUE(doc.AddElement("b", 0));
    EXPECT_TRUE(doc.AddElement("c", INT32_MIN));
    EXPECT_EQ(doc.GetDocText(), "<a>-1</a>\r\n<b>0</b>\r\n<c>-2147483648</c>\r\n");
}

TEST(AddElement, SecondTopLevelElementGoesOnItsOwnLine) {
    CXmlDoc doc;
    EXPECT_TRUE(doc.AddElement("first", "1"));
    EXPECT_TRUE(doc.AddElement("second"));
    EXPECT_EQ(doc.GetDocText(), "<first>1</first>\r\n<second/>\r\n");
    EXPECT_EQ(doc.Entry(2).start, 18);
    EXPECT_EQ(doc.Entry(1).nextSibling, 2);
    EXPECT_EQ(doc.Entry(0).length, 29);
}

TEST(AddElement, EnteringAnElementWithChildrenAppendsAfterTheLastChild) {
    CXmlDoc doc;
    EXPECT_TRUE(doc.AddElement("p"));
    EXPECT_TRUE(doc.EnterElement());
    EXPECT_TRUE(doc.AddElement("a"));
    EXPECT_TRUE(doc.AddElement("b"));
    CXmlDocTesting::SetPosition(doc, 0, 1);  // p current again, no current child
    ASSERT_TRUE(doc.EnterElement());
    EXPECT_TRUE(doc.AddElement("c"));
    EXPECT_EQ(doc.GetDocText(), "<p>\r\n<a/>\r\n<b/>\r\n<c/>\r\n</p>\r\n");
    EXPECT_EQ(doc.Entry(3).nextSibling, 4);
    EXPECT_EQ(doc.Entry(2).prevSibling, 4);
}

TEST(AddElement, InsertingBeforeSiblingsWithChildrenMovesThemAndTheirChildren) {
    CXmlDoc doc;
    EXPECT_TRUE(doc.AddElement("a"));  // 1
    EXPECT_TRUE(doc.AddElement("b"));  // 2
    EXPECT_TRUE(doc.EnterElement());
    EXPECT_TRUE(doc.AddElement("b1"));  // 3
    EXPECT_TRUE(doc.AddElement("b2"));  // 4
    const int lengthB = doc.Entry(2).length;
    const int lengthB1 = doc.Entry(3).length;
    const int startB = doc.Entry(2).start, startB1 = doc.Entry(3).start;
    const int startB2 = doc.Entry(4).start;

    CXmlDocTesting::SetPosition(doc, 1, 0);     // into a
    EXPECT_TRUE(doc.AddElement("a1", "data"));  // 5
    const std::string text = doc.GetDocText();
    EXPECT_EQ(text, "<a>\r\n<a1>data</a1>\r\n</a>\r\n<b>\r\n<b1/>\r\n<b2/>\r\n</b>\r\n");
    const int shift = doc.Entry(2).start - startB;
    EXPECT_GT(shift, 0);
    EXPECT_EQ(doc.Entry(3).start - startB1, shift);
    EXPECT_EQ(doc.Entry(4).start - startB2, shift);
    EXPECT_EQ(doc.Entry(2).length, lengthB);
    EXPECT_EQ(doc.Entry(3).length, lengthB1);
    EXPECT_EQ(text.compare(doc.Entry(4).start, 5, "<b2/>"), 0);
}

TEST(AddElement, InsertsAfterTheReferenceBetweenSiblings) {
    CXmlDoc doc;
    EXPECT_TRUE(doc.AddElement("r"));
    EXPECT_TRUE(doc.EnterElement());
    EXPECT_TRUE(doc.AddElement("x"));  // 2
    EXPECT_TRUE(doc.AddElement("z"));  // 3
    CXmlDocTesting::SetPosition(doc, 1, 2);
    EXPECT_TRUE(doc.AddElement("y"));  // 4
    EXPECT_EQ(doc.GetDocText(), "<r>\r\n<x/>\r\n<y/>\r\n<z/>\r\n</r>\r\n");
    EXPECT_EQ(doc.Entry(2).nextSibling, 4);
    EXPECT_EQ(doc.Entry(4).nextSibling, 3);
    EXPECT_EQ(doc.Entry(3).prevSibling, 4);
    EXPECT_EQ(doc.Entry(2).prevSibling, 3);  // the first child still names the last
}

TEST(AddElement, ChildOfAnElementWithDataGoesBeforeItsEndTag) {
    CXmlDoc doc;
    EXPECT_TRUE(doc.AddElement("a", "text"));
    EXPECT_TRUE(doc.EnterElement());
    EXPECT_TRUE(doc.AddElement("b"));
    EXPECT_EQ(doc.GetDocText(), "<a>text<b/>\r\n</a>\r\n");
}

TEST(AddElement, RefusesANameThatDoesNotFitTheEndTagAndChangesNothing) {
    CXmlDoc doc;
    EXPECT_TRUE(doc.AddElement("root"));
    EXPECT_TRUE(doc.EnterElement());
    EXPECT_TRUE(doc.AddElement("child", "v"));
    const std::string before = doc.GetDocText();
    const int fresh = doc.NextFreshIndex(), capacity = doc.IndexCapacity();
    const int parent = doc.ParentIndex(), current = doc.CurrentIndex();
    const ElementEntry rootBefore = doc.Entry(1), childBefore = doc.Entry(2);

    EXPECT_FALSE(doc.AddElement(std::string(1021, 'n').c_str(), "data"));
    EXPECT_FALSE(doc.AddElement(std::string(5000000, 'n').c_str()));

    EXPECT_EQ(doc.GetDocText(), before);
    EXPECT_EQ(doc.NextFreshIndex(), fresh);
    EXPECT_EQ(doc.IndexCapacity(), capacity);
    EXPECT_EQ(doc.ParentIndex(), parent);
    EXPECT_EQ(doc.CurrentIndex(), current);
    EXPECT_EQ(std::memcmp(&doc.Entry(1), &rootBefore, sizeof rootBefore), 0);
    EXPECT_EQ(std::memcmp(&doc.Entry(2), &childBefore, sizeof childBefore), 0);
}

TEST(AddElement, TakesANameOfTheLongestLengthThatFits) {
    CXmlDoc doc;
    const std::string name(1020, 'n');
    EXPECT_TRUE(doc.AddElement("p"));
    EXPECT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.AddElement(name.c_str(), "v"));
    EXPECT_EQ(doc.Entry(2).EndTagLength(), 1023u);
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.AddElement("c"));  // the long element's end tag is kept whole
    EXPECT_EQ(doc.GetTagName(2), name);
    const std::string text = doc.GetDocText();
    EXPECT_EQ(
        text.compare(doc.Entry(2).start + doc.Entry(2).length - 1023, 1023, "</" + name + ">"), 0);
}

TEST(GetTagName, ReadsTheNameUpToAnEndCharacter) {
    CXmlDoc doc;
    EXPECT_EQ(doc.GetTagName(0), "");
    EXPECT_TRUE(doc.AddElement("a b"));  // no check on names: the tag name stops at the blank
    EXPECT_EQ(doc.GetTagName(1), "a");
    EXPECT_TRUE(doc.AddElement("\xB0\xBEname"));
    EXPECT_EQ(doc.GetTagName(2), "\xB0\xBEname");
    EXPECT_TRUE(doc.AddElement("/"));
    EXPECT_EQ(doc.GetTagName(3), "/");
}

TEST(GetTagName, ADoubleByteCharacterIsReadWholeEvenWithAnEndByteSecond) {
    CXmlDoc doc;
    EXPECT_TRUE(doc.AddElement("\x81>x"));  // 0x81 0x3E is one character under code page 936
    EXPECT_EQ(doc.GetTagName(1), "\x81>x");
}

// A document that would pass 2 GiB, where the index's 32-bit offsets end, is refused as a lack
// of memory is, before anything is allocated or written; the document stays as it was.
bool writerCalled = false;
void NoteTheWrite(const void *, char *) {
    writerCalled = true;
}

TEST(AddElement, ADocumentPastItsOffsetsRangeIsRefusedAsOutOfMemory) {
    CXmlDoc doc;
    ASSERT_TRUE(doc.AddElement("sealinfo"));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.AddElement("sealmode", "1"));
    const std::string before = doc.GetDocText();
    writerCalled = false;
    for (std::size_t length : {DOC_TEXT_LIMIT + 1, DOC_TEXT_LIMIT - 10, SIZE_MAX / 2}) {
        EXPECT_THROW((void)doc.AddCleanElement("bs64sealdata", length, NoteTheWrite, nullptr),
                     std::bad_alloc)
            << length;
    }
    EXPECT_FALSE(writerCalled);
    EXPECT_EQ(doc.GetDocText(), before);
}

// A count that runs past the end is cut to what is left, so 100 from position 5 replaces just the
// last 6 characters. A count of 0 inserts without removing.
TEST(ReplaceSpan, SplicesAndCutsASpanAtTheEnd) {
    std::string text = "hello world";
    ReplaceSpan(text, 6, 5, "there");
    EXPECT_EQ(text, "hello there");
    ReplaceSpan(text, 5, 100, "!");
    EXPECT_EQ(text, "hello!");
    ReplaceSpan(text, 0, 0, ">>");
    EXPECT_EQ(text, ">>hello!");
}

// What a host sees of the growth step: the text moves to a new buffer exactly when it outgrows
// new length + new length / 2 + 128 of the last growth, and that buffer holds at least so much
// (a standard library may round an allocation up, never down).
TEST(ReplaceSpan, GrowsTheBufferByHalfAgainPlus128) {
    std::string text;
    std::size_t step = text.capacity();
    std::vector<bool> moved;
    std::vector<std::size_t> steps;
    for (std::size_t added : {100, 100, 100, 50, 28, 1, 1000, 99000, 1}) {
        const std::size_t newLength = text.size() + added;
        const bool grows = newLength > step;
        if (grows) {
            step = newLength + newLength / 2 + 128;
        }
        const char *before = text.data();
        ReplaceSpan(text, text.size() / 2, 0, std::string(added, 'x'));
        EXPECT_EQ(text.size(), newLength);
        EXPECT_GE(text.capacity(), step) << "after adding " << added;
        moved.push_back(text.data() != before);
        steps.push_back(step);
    }
    // 100 -> 278; 300 outgrows 278 -> 578 (doubling would give 556); 1,379 -> 2,196;
    // 100,379 -> 150,696.
    EXPECT_EQ(steps,
              (std::vector<std::size_t>{278, 278, 578, 578, 578, 578, 2196, 150696, 150696}));
    EXPECT_EQ(moved,
              (std::vector<bool>{true, false, true, false, false, false, true, true, false}));
    // A splice that shrinks or replaces in place keeps the buffer.
    const char *kept = text.data();
    ReplaceSpan(text, 10, 5000, "y");
    EXPECT_EQ(text.data(), kept);
}

// The splice that grows the buffer keeps the text around the span.
TEST(ReplaceSpan, GrowingKeepsTheTextAroundTheSpan) {
    std::string text = "abc";
    // Drops spare room, so that the 42 characters of the result outgrow the buffer and the splice
    // takes the growing path.
    text.shrink_to_fit();
    ReplaceSpan(text, 1, 1, std::string(40, '-'));
    EXPECT_EQ(text, "a" + std::string(40, '-') + "c");
}

}  // namespace
}  // namespace vizizovive

namespace vizizovive {
namespace {

// Base64 elements are written straight into place, large ones into a gap of the document's
// text: the text and every entry come out as adding the encoded text as data does.
class Base64Elements : public ::testing::TestWithParam<std::size_t> {
  protected:
    static std::string Bytes(std::size_t length) {
        std::string bytes(length, '\0');
        for (std::size_t i = 0; i < length; ++i) {
            // 131 is odd, so each run of 256 bytes holds every byte value once: 7, 138, 13 and so
            // on.
            bytes[i] = static_cast<char>(i * 131 + 7);
        }
        return bytes;
    }

    // Steps: 'b' adds a base64 element, a letter adds an empty element of that name, '>'
    // enters the current element.
    static void Build(CXmlDoc &doc, const std::string &steps, const std::string &bytes,
                      bool asBase64) {
        for (char step : steps) {
            if (step == '>') {
                ASSERT_TRUE(doc.EnterElement());
            } else if (step == 'b') {
                const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
                // A failed ASSERT here leaves Build but not the test that called it, so the
                // comparisons afterwards still run. Base64 text has no zero byte, so passing it as
                // a C string loses nothing.
                ASSERT_TRUE(asBase64 ? doc.AddBase64Element("data", data, bytes.size())
                                     : doc.AddElement("data", Base64Encode(bytes).c_str()));
            } else {
                ASSERT_TRUE(doc.AddElement(std::string(1, step).c_str()));
            }
        }
    }
};

// The plain path is the reference, so both documents must agree in text, entries and position. The
// steps after 'b' matter most: "r>b>x" adds a child inside the base64 element and goes wrong if
// its recorded tag lengths are off.
TEST_P(Base64Elements, ComeOutAsTheEncodedTextAddedAsData) {
    const std::string bytes = Bytes(GetParam());
    // After a sibling, as a first child, into a parent written "<p/>", and followed by more.
    for (const std::string steps : {"r>abc", "r>bc", "r>a>b", "r>b>x", "r>ab>x", "r>xb"}) {
        CXmlDoc expected, built;
        Build(expected, steps, bytes, false);
        Build(built, steps, bytes, true);
        ASSERT_EQ(built.GetDocText(), expected.GetDocText()) << steps;
        ASSERT_EQ(built.NextFreshIndex(), expected.NextFreshIndex()) << steps;
        for (std::int32_t i = 0; i < built.NextFreshIndex(); ++i) {
            const ElementEntry &a = built.Entry(i), &b = expected.Entry(i);
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << steps << ", entry " << i;
        }
        EXPECT_EQ(built.CurrentIndex(), expected.CurrentIndex()) << steps;
        EXPECT_EQ(built.ParentIndex(), expected.ParentIndex()) << steps;
    }
}

// Size 0 must give "<data/>", as empty text does, and size 1 needs padding. Sizes 3000 and 3100
// encode to 4,000 and 4,136 characters, and the largest to 1,398,104.
INSTANTIATE_TEST_SUITE_P(Sizes, Base64Elements,
                         ::testing::Values(0u, 1u, 100u, 3000u, 3100u, 60000u, 1u << 20));

}  // namespace
}  // namespace vizizovive

// Random building sequences, judged after every step by pugixml reading the text: the index must
// say exactly where each element lies, and the tree links must agree with the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <pugixml.hpp>
#include <random>
#include <string>
#include <vector>

#include "xml/xml_doc.h"

namespace vizizovive {

// Gives the model direct access to the position: a parent and a current child by index, with the
// third argument fixed at 0, so a step can jump anywhere without a chain of moves.
struct CXmlDocTesting {
    static void SetPosition(CXmlDoc &doc, std::int32_t parent, std::int32_t current) {
        doc.SetPosition(parent, current, 0);
    }
};

namespace {

// What one element should look like in the text. Children are held as indices in document order,
// not as pointers, so they stay valid when the model's vector grows.
struct ModelElement {
    std::string name;
    std::string data;  // as given, before escaping
    std::vector<std::int32_t> children;
};

class BuildingModel {
  public:
    // Element 0 is there from the start, so the document can be drawn as a parent and the first
    // element added gets index 1.
    explicit BuildingModel(unsigned seed) : random(seed) { modelElements.resize(1); }

    void Step(CXmlDoc &doc) {
        switch (random() % 10) {
            case 0:
                // Refused where there is no element to enter, which the model means to try.
                (void)doc.EnterElement();
                break;
            case 1:
            case 2:
                PlaceAnywhere(doc);
                [[fallthrough]];
            default:
                Add(doc);
        }
    }

    void Verify(const CXmlDoc &doc) const {
        const std::string text = doc.GetDocText();
        // Entry 0 spans the whole text, so its length must grow with each insertion at any depth.
        ASSERT_EQ(doc.Entry(0).length, static_cast<std::int32_t>(text.size()));
        pugi::xml_document parsed;
        // Naming the encoding keeps pugixml from guessing one and converting the buffer. The GBK
        // bytes then come through unchanged, and parsed offsets can be compared with offsets in
        // the text.
        pugi::xml_parse_result result =
            parsed.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
        ASSERT_TRUE(result) << result.description() << " at " << result.offset << "\n" << text;
        VerifyChildren(doc, text, 0, parsed, 0);
    }

  private:
    // Puts the position on a random element of the tree, as parent with or without a
    // reference child, so that insertions happen anywhere and not only at the end.
    void PlaceAnywhere(CXmlDoc &doc) {
        std::int32_t parent = static_cast<std::int32_t>(random() % modelElements.size());
        const auto &children = modelElements[static_cast<std::size_t>(parent)].children;
        std::int32_t reference = 0;
        // A parent with children gets a reference child in two draws of three. Otherwise the
        // reference stays 0, meaning none.
        if (!children.empty() && random() % 3 != 0) {
            reference = children[random() % children.size()];
        }
        CXmlDocTesting::SetPosition(doc, parent, reference);
    }

    std::string RandomName() {
        static const char *const DRAWN_ELEMENT_NAMES[] = {"a",      "seal",         "x1",
                                                          "name_2", "bs64sealdata", "q-r"};
        return DRAWN_ELEMENT_NAMES[random() % 6];
    }

    std::string RandomData() {
        // "&amp;" must come back as these five characters, so the ampersand itself has to be
        // escaped. The modulus below must match the number of entries.
        static const char *const DRAWN_ELEMENT_DATA[] = {
            "",
            "v",
            "x<y",
            "&amp;",
            "\"quoted\" 'single'",
            "a>b&c<d",
            "\xB0\xA1\xD6\xD0\xCE\xC4",  // GBK text
            "\xB0\xA1<\xD6\xD0&",        // GBK text beside markup
            "   spaced   ",
            "12345678901234567890"};
        return DRAWN_ELEMENT_DATA[random() % 10];
    }

    void Add(CXmlDoc &doc) {
        // Both are read before the insertion, since AddElement makes the new element the current
        // one.
        const std::int32_t parent = doc.ParentIndex();
        const std::int32_t reference = doc.CurrentIndex();
        ModelElement element{RandomName(), std::string(), {}};
        const int form = static_cast<int>(random() % 4);
        if (form == 0) {
            ASSERT_TRUE(doc.AddElement(element.name.c_str()));
        } else if (form == 1) {
            // The 32 random bits are taken as signed, so negative values come up too: 4294967295
            // becomes -1.
            const auto value = static_cast<std::int32_t>(random());
            element.data = std::to_string(value);
            ASSERT_TRUE(doc.AddElement(element.name.c_str(), value));
        } else {
            element.data = RandomData();
            ASSERT_TRUE(doc.AddElement(element.name.c_str(), element.data.c_str()));
        }
        const std::int32_t added = doc.CurrentIndex();
        // Indices are given out densely in order of creation, wherever the element lands in the
        // tree.
        ASSERT_EQ(static_cast<std::size_t>(added), modelElements.size());
        modelElements.push_back(element);
        // Taken only after the push_back, which may move the elements and would leave an earlier
        // reference dangling.
        auto &siblings = modelElements[static_cast<std::size_t>(parent)].children;
        // With children {1, 2, 4}, reference 2 and new element 5, the list becomes {1, 2, 5, 4}.
        // Reference 0 is never a child, so it is not found and the new element goes last.
        auto after = std::find(siblings.begin(), siblings.end(), reference);
        siblings.insert(after == siblings.end() ? siblings.end() : after + 1, added);
    }

    void VerifyChildren(const CXmlDoc &doc, const std::string &text, std::int32_t parent,
                        const pugi::xml_node &node, std::uint32_t level) const {
        const auto &expected = modelElements[static_cast<std::size_t>(parent)].children;
        std::vector<std::int32_t> linked;
        // Index 0 ends the list, as the document is nobody's sibling. The size check inside the
        // loop also stops a list that runs in a circle.
        for (std::int32_t child = doc.Entry(parent).firstChild; child != 0;
             child = doc.Entry(child).nextSibling) {
            linked.push_back(child);
            ASSERT_LE(linked.size(), expected.size()) << "sibling list of " << parent;
        }
        ASSERT_EQ(linked, expected) << "children of " << parent;

        pugi::xml_node parsedChild = node.first_child();
        for (std::size_t i = 0; i < linked.size(); ++i) {
            // Text nodes stand among the elements in the parsed tree but have no entry in the
            // index, so they are passed over.
            while (parsedChild && parsedChild.type() != pugi::node_element) {
                parsedChild = parsedChild.next_sibling();
            }
            ASSERT_TRUE(parsedChild) << "the text lacks element " << linked[i];
            VerifyElement(doc, text, parent, linked[i], parsedChild, level, i, linked);
            VerifyChildren(doc, text, linked[i], parsedChild, level + 1);
            parsedChild = parsedChild.next_sibling();
        }
        while (parsedChild && parsedChild.type() != pugi::node_element) {
            parsedChild = parsedChild.next_sibling();
        }
        EXPECT_FALSE(parsedChild) << "the text has an element the index lacks";
    }

    void VerifyElement(const CXmlDoc &doc, const std::string &text, std::int32_t parent,
                       std::int32_t index, const pugi::xml_node &parsed, std::uint32_t level,
                       std::size_t position, const std::vector<std::int32_t> &siblings) const {
        const ModelElement &model = modelElements[static_cast<std::size_t>(index)];
        const ElementEntry &entry = doc.Entry(index);
        EXPECT_EQ(parsed.name(), model.name);
        EXPECT_EQ(doc.GetTagName(index), model.name);
        // For an element pugixml reports the offset of its name, one byte past the "<" where the
        // entry starts.
        EXPECT_EQ(static_cast<std::ptrdiff_t>(entry.start) + 1, parsed.offset_debug())
            << "start of element " << index;
        const bool hasEndTag = entry.EndTagLength() != 0;
        const std::string startTag = "<" + model.name + (hasEndTag ? ">" : "/>");
        EXPECT_EQ(text.compare(entry.start, entry.StartTagLength(), startTag), 0);
        if (hasEndTag) {
            const std::string endTag = "</" + model.name + ">";
            EXPECT_EQ(entry.EndTagLength(), endTag.size());
            // The end tag is located from the element's end: "<a>v</a>" at 0 has length 8 and an
            // end tag of 4, so the comparison starts at 4.
            EXPECT_EQ(text.compare(entry.start + entry.length - entry.EndTagLength(), endTag.size(),
                                   endTag),
                      0);
        } else {
            // Without an end tag the element is a single tag such as "<a/>", which leaves no room
            // for data or children.
            EXPECT_EQ(entry.StartTagLength(), static_cast<std::uint32_t>(entry.length));
            EXPECT_TRUE(model.data.empty());
            EXPECT_FALSE(parsed.first_child());
        }
        if (!model.data.empty()) {
            // Looking at the first child alone also demands that data stays ahead of child
            // elements added later.
            EXPECT_EQ(parsed.first_child().value(), model.data);
        }
        EXPECT_EQ(entry.Level(), level);
        EXPECT_EQ(entry.parent, parent);
        EXPECT_EQ(entry.IsFirst(), position == 0);
        // The backward links close into a ring: among {3, 5, 8}, element 3 has 8 as its previous
        // sibling, and an only child has itself.
        const std::int32_t previous = position == 0 ? siblings.back() : siblings[position - 1];
        EXPECT_EQ(entry.prevSibling, previous);
    }

    std::mt19937 random;
    std::vector<ModelElement> modelElements;  // by index; element 0 stands for the document
};

class RandomBuilding : public ::testing::TestWithParam<unsigned> {};

TEST_P(RandomBuilding, IndexAgreesWithTheParsedTextAfterEveryStep) {
    BuildingModel model(GetParam());
    CXmlDoc doc;
    for (int step = 0; step < 300; ++step) {
        model.Step(doc);
        ASSERT_NO_FATAL_FAILURE(model.Verify(doc)) << "after step " << step;
        // EXPECT failures do not end Verify, so they are caught here. Stopping at the first bad
        // step keeps later steps from burying it.
        if (HasFailure()) {
            FAIL() << "after step " << step;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FixedSeeds, RandomBuilding, ::testing::Values(1u, 2u, 3u, 20261222u));

}  // namespace
}  // namespace vizizovive

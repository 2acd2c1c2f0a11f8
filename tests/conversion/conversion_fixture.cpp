#include "tests/conversion/conversion_fixture.h"

#include <pugixml.hpp>

namespace vizizovive::testing {

std::vector<std::pair<std::string, std::string>> ConversionTest::OutputElements() const {
    const std::string text = OutputDocument();
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_buffer(text.data(), text.size())) << text.substr(0, 200);
    std::vector<std::pair<std::string, std::string>> elements;
    std::size_t roots = 0;
    for (pugi::xml_node root : doc.children()) {
        ++roots;
        EXPECT_STREQ(root.name(), "sealinfo");
        for (pugi::xml_node child : root.children()) {
            EXPECT_EQ(child.type(), pugi::node_element);
            EXPECT_FALSE(child.first_attribute());
            elements.emplace_back(child.name(), child.child_value());
        }
    }
    EXPECT_EQ(roots, 1u);
    return elements;
}

}  // namespace vizizovive::testing

#include "platform/guid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "platform/test_seams.h"

namespace vizizovive::platform {
namespace {

bool NoGuidToBeHad() {
    return true;
}

TEST(MakeGuidText, GivesUniqueUppercaseGuidsOf36Characters) {
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        std::string text = "former content";
        ASSERT_TRUE(MakeGuidText(text).Ok());
        ASSERT_EQ(text.size(), 36u);
        EXPECT_TRUE(std::regex_match(text, form)) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(MakeGuidText, IsARandomVersion4Guid) {
    std::string text;
    ASSERT_TRUE(MakeGuidText(text).Ok());
    EXPECT_EQ(text[14], '4') << text;
    EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
}

TEST(MakeGuidText, EmptiesTheTextWhenNoGuidCanBeMade) {
    std::string text = "former";
    SetGuidFaultHook(NoGuidToBeHad);
    EXPECT_FALSE(MakeGuidText(text).Ok());
    SetGuidFaultHook(nullptr);
    EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace vizizovive::platform

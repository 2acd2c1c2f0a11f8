/*
 * Checks how EscapeText turns markup characters into entities, reading the text character by
 * character under the code page in force, and how its output room grows. The table covers results
 * under two code pages; the later tests use EscapeTextMeasured, which also reports the room and
 * the number of growths.
 */
#include "xml/escape.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace vizizovive {
namespace {

// Both strings are bytes in the given code page.
struct EscapeCase {
    int codePage;
    std::string text;
    std::string expected;
};

class EscapeCases : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeCases, ReplacesMarkupCharactersOnly) {
    // The page must be set before EscapeText runs, because it decides whether a "<" is markup or a
    // second byte.
    testing::CodePageScope codePage(GetParam().codePage);
    REQUIRE_CODE_PAGE(codePage);
    EXPECT_EQ(EscapeText(GetParam().text.c_str()), GetParam().expected);
}

// Text already escaped is escaped again, so callers must pass it raw and once.
INSTANTIATE_TEST_SUITE_P(
    Table, EscapeCases,
    ::testing::Values(EscapeCase{936, "a<b&c>d", "a&lt;b&amp;c&gt;d"},
                      EscapeCase{936, "\"'", "\"'"}, EscapeCase{936, "&amp;", "&amp;amp;"},
                      EscapeCase{936, "", ""},
                      EscapeCase{936, "\xB0\xA1\xD6\xD0", "\xB0\xA1\xD6\xD0"},
                      // A lead byte takes the "<" after it as its second byte.
                      EscapeCase{936, "\x81<", "\x81<"}, EscapeCase{936, "\x81<<", "\x81<&lt;"},
                      // Under a single-byte code page the "<" is a character of its own.
                      EscapeCase{1252, "\x81<", "\x81&lt;"},
                      // A lead byte at the very end is a character of one byte.
                      EscapeCase{936, "a\xB0", "a\xB0"}, EscapeCase{936, "&\xB0", "&amp;\xB0"}));

// The first room is the length, a tenth of it and 7: 100 + 10 + 7 = 117, and four times that is
// 468.
TEST(EscapeText, RoomGrowsFourfoldWhenItRunsShort) {
    EscapeOutcome outcome = EscapeTextMeasured(std::string(100, '<').c_str());
    EXPECT_EQ(outcome.text.size(), 400u);
    EXPECT_EQ(outcome.room, 468u);
    EXPECT_EQ(outcome.growths, 1);
}

TEST(EscapeText, TextWithoutMarkupNeedsNoGrowth) {
    EscapeOutcome outcome = EscapeTextMeasured(std::string(1000, 'a').c_str());
    EXPECT_EQ(outcome.text, std::string(1000, 'a'));
    EXPECT_EQ(outcome.room, 1107u);
    EXPECT_EQ(outcome.growths, 0);
}

// The 10,100 bytes start with room for 11,117; one growth gives 44,468, still short of the 49,700
// needed, so a second follows.
TEST(EscapeText, ManyGrowthsKeepEveryByte) {
    std::string text;
    std::string expected;
    for (int i = 0; i < 10000; ++i) {
        text += i % 100 == 0 ? "\xB0\xA1" : "&";
        expected += i % 100 == 0 ? "\xB0\xA1" : "&amp;";
    }
    EscapeOutcome outcome = EscapeTextMeasured(text.c_str());
    EXPECT_EQ(outcome.text, expected);
    EXPECT_EQ(outcome.growths, 2);
}

}  // namespace
}  // namespace vizizovive

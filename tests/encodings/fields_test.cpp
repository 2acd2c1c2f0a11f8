#include "encodings/fields.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace vizizovive {
namespace {

// In the table, "#" stands for the separator bytes 0xA1 0xF6.
std::string WithSeparators(std::string text) {
    std::string out;
    for (char c : text) {
        out += c == '#' ? std::string(FIELD_SEPARATOR) : std::string(1, c);
    }
    return out;
}

struct SplitCase {
    int codePage;
    std::string text;  // "#" is the separator
    FieldList expected;
};

class SplitCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCases, GivesTheFields) {
    testing::CodePageScope codePage(GetParam().codePage);
    REQUIRE_CODE_PAGE(codePage);
    FieldList fields;
    SplitFields(WithSeparators(GetParam().text), FIELD_SEPARATOR, fields);
    EXPECT_EQ(fields, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitCases,
    ::testing::Values(
        SplitCase{936, "a#b#c", {"a", "b", "c"}}, SplitCase{936, "#a##", {"", "a", "", ""}},
        SplitCase{936, "abc", {"abc"}}, SplitCase{936, "", {""}}, SplitCase{936, "#", {"", ""}},
        // 0xB0 0xA1 and 0xF6 0x41 are two double-byte characters: no separator in them.
        SplitCase{936, "\xB0\xA1\xF6\x41", {"\xB0\xA1\xF6\x41"}},
        // The same bytes under a single-byte code page hold one.
        SplitCase{1252, "\xB0\xA1\xF6\x41", {"\xB0", "\x41"}},
        // A double-byte character before a real separator does not hide it.
        SplitCase{936, "\xB0\xA1#x", {"\xB0\xA1", "x"}},
        // A trailing lead byte is a character of its own.
        SplitCase{936, "x#\xB0", {"x", "\xB0"}},
        // Shift JIS: 0xA1 is not a lead byte there, so the pair after it is a separator.
        SplitCase{932, "\x81\x40#z", {"\x81\x40", "z"}},
        SplitCase{932, "\xA1\xA1\xF6", {"\xA1", ""}}));

TEST(SplitFields, AppendsToWhatTheListHeld) {
    FieldList fields{"kept"};
    SplitFields("x", FIELD_SEPARATOR, fields);
    EXPECT_EQ(fields, (FieldList{"kept", "x"}));
}

}  // namespace
}  // namespace vizizovive

#include "encodings/fields.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/code_page.h"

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

// The split character by character, as the code page reads the text: the reference that the
// split's passes over long ASCII runs must agree with.
FieldList SplitOneCharacterAtATime(const std::string &text,
                                   const std::string &separator = FIELD_SEPARATOR) {
    const unsigned char *leadBytes = platform::LeadByteTable();
    FieldList fields(1);
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, separator.size(), separator) == 0) {
            fields.emplace_back();
            at += separator.size();
            continue;
        }
        const bool pair =
            leadBytes[static_cast<unsigned char>(text[at])] != 0 && at + 1 < text.size();
        fields.back() += text.substr(at, pair ? 2 : 1);
        at += pair ? 2 : 1;
    }
    return fields;
}

// Long texts, so that runs of ASCII of every length meet separators, lead bytes and the bytes of
// the separator at every place around the split's 8- and 64-byte steps.
TEST(SplitFields, LongTextsSplitAsOneCharacterAtATime) {
    std::mt19937 random(936);
    for (const int page : {936, 1252}) {
        testing::CodePageScope codePage(page);
        REQUIRE_CODE_PAGE(codePage);
        for (int round = 0; round < 400; ++round) {
            std::string text;
            while (text.size() < 300) {
                switch (random() % 4) {
                    case 0:
                        text += std::string(random() % 150, static_cast<char>('A' + random() % 26));
                        break;
                    case 1:
                        text += FIELD_SEPARATOR;
                        break;
                    default:
                        static const char HIGH_BYTES[] = {'\xA1', '\xF6', '\xB0',
                                                          '\x81', '\xFF', '\x80'};
                        text += HIGH_BYTES[random() % sizeof HIGH_BYTES];
                        break;
                }
            }
            FieldList fields;
            SplitFields(text, FIELD_SEPARATOR, fields);
            ASSERT_EQ(fields, SplitOneCharacterAtATime(text)) << "code page " << page;
        }
    }
}

// A separator whose first byte is ASCII may begin inside the runs that the split passes over
// eight bytes at a time: one at every offset of a long text, after a lead byte and beside a
// second one, must be found wherever the text's characters allow it.
TEST(SplitFields, SeparatorsThatBeginWithAnAsciiByteAreFoundAtEveryOffset) {
    const std::string separators[] = {";", "ab", "A\xF6", "\x7F\xA1"};
    for (const int page : {936, 1252}) {
        testing::CodePageScope codePage(page);
        REQUIRE_CODE_PAGE(codePage);
        for (const std::string &separator : separators) {
            const std::string around = std::string(150, 'x') + "\xB0" + std::string(150, 'y');
            for (std::size_t offset = 0; offset <= around.size(); ++offset) {
                std::string text = around;
                text.insert(offset, separator);
                text.insert(offset / 3, separator);
                FieldList fields;
                SplitFields(text, separator, fields);
                ASSERT_EQ(fields, SplitOneCharacterAtATime(text, separator))
                    << "code page " << page << ", separator of " << separator.size() << " bytes at "
                    << offset;
                ASSERT_GE(fields.size(), 2u) << "at " << offset;
            }
        }
    }
}

TEST(SplitFields, AppendsToWhatTheListHeld) {
    FieldList fields{"kept"};
    SplitFields("x", FIELD_SEPARATOR, fields);
    EXPECT_EQ(fields, (FieldList{"kept", "x"}));
}

}  // namespace
}  // namespace vizizovive

#include "platform/guid.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/test_seams.h"

namespace vizizovive::platform {
namespace {

// Installed through SetGuidFaultHook; returning true makes MakeGuidText fail.
bool NoGuidToBeHad() {
    return true;
}

TEST(MakeGuidText, GivesUniqueUppercaseGuidsOf36Characters) {
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        // Starting with other content shows that the text is replaced, not appended to: 32 digits
        // and 4 hyphens make exactly 36.
        std::string text = "former content";
        ASSERT_TRUE(MakeGuidText(text).Ok());
        ASSERT_EQ(text.size(), 36u);
        EXPECT_TRUE(std::regex_match(text, form)) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

// Threads draw their random bits apart, many GUIDs at a time: no GUID comes twice among threads.
TEST(MakeGuidText, GivesUniqueGuidsOnManyThreads) {
    constexpr int THREADS = 8, EACH = 200;
    std::vector<std::vector<std::string>> made(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&made, t] {
            for (int i = 0; i < EACH; ++i) {
                std::string text;
                if (MakeGuidText(text).Ok()) {
                    made[static_cast<std::size_t>(t)].push_back(text);
                }
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    std::set<std::string> seen;
    for (const auto &texts : made) {
        seen.insert(texts.begin(), texts.end());
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(THREADS * EACH));
}

#ifndef _WIN32
// A child of fork starts with a copy of its parent's thread: its GUIDs are not the ones the
// parent makes next.
TEST(MakeGuidText, AChildOfForkDoesNotRepeatItsParentsGuids) {
    std::string first;
    ASSERT_TRUE(MakeGuidText(first).Ok());
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    testing::ChildProcess child([&] {
        std::string texts;
        for (int i = 0; i < 4; ++i) {
            std::string text;
            (void)MakeGuidText(text);
            texts += text;
        }
        const bool written =
            ::write(channel[1], texts.data(), texts.size()) == static_cast<ssize_t>(texts.size());
        return written ? 0 : 1;
    });
    ::close(channel[1]);
    std::string childTexts(4 * 36, '\0');
    std::size_t got = 0;
    while (got < childTexts.size()) {
        const ssize_t read = ::read(channel[0], &childTexts[got], childTexts.size() - got);
        if (read <= 0) {
            break;
        }
        got += static_cast<std::size_t>(read);
    }
    ::close(channel[0]);
    child.Wait();
    ASSERT_EQ(got, childTexts.size());
    std::set<std::string> parents;
    for (int i = 0; i < 4; ++i) {
        std::string text;
        ASSERT_TRUE(MakeGuidText(text).Ok());
        parents.insert(text);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(parents.count(childTexts.substr(static_cast<std::size_t>(i) * 36, 36)), 0u);
    }
}
#endif

// Every field in its place and every digit's value, against printf's formatting.
TEST(WriteGuidText, WritesEachFieldAsPrintfWould) {
    // Distinct digits reveal swapped fields, the zeros reveal lost padding, and bytes such as 0xF0
    // and 0x0F reveal swapped halves.
    const Guid guids[] = {
        {0x0123ABCDu, 0x4567, 0x89EF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
        {0xFFFFFFFFu, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {0xFEDCBA98u, 0x7654, 0x3210, {0xF0, 0x0F, 0xA5, 0x5A, 0x10, 0x01, 0x9E, 0xE9}}};
    for (const Guid &guid : guids) {
        // 36 characters and the terminating zero.
        char expected[37];
        std::snprintf(expected, sizeof expected, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                      static_cast<unsigned>(guid.data1), guid.data2, guid.data3, guid.data4[0],
                      guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5],
                      guid.data4[6], guid.data4[7]);
        std::string text = "former content";
        WriteGuidText(guid, text);
        EXPECT_EQ(text, expected);
    }
}

TEST(MakeGuidText, IsARandomVersion4Guid) {
    std::string text;
    ASSERT_TRUE(MakeGuidText(text).Ok());
    // Index 14 (8 + 1 + 4 + 1) starts the third group and holds the version. Index 19 starts the
    // fourth, whose top two bits are 10 and so allow only 8, 9, A or B.
    EXPECT_EQ(text[14], '4') << text;
    EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
}

TEST(MakeGuidText, EmptiesTheTextWhenNoGuidCanBeMade) {
    std::string text = "former";
    SetGuidFaultHook(NoGuidToBeHad);
    // EXPECT rather than ASSERT, so that the hook is cleared even if this check fails.
    EXPECT_FALSE(MakeGuidText(text).Ok());
    SetGuidFaultHook(nullptr);
    EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace vizizovive::platform

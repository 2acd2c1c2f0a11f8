#include "tools/glob_match.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fnmatch.h>
#endif

namespace vizizovive::tools {
namespace {

struct GlobCase {
    const char *pattern;
    const char *subject;
    bool matches;
};

class Globs : public ::testing::TestWithParam<GlobCase> {};

// The filters' globs as operators write them, and the forms around them; on POSIX the system's
// fnmatch (no flags) agrees with each answer.
TEST_P(Globs, MatchAsFnmatchDoes) {
    const GlobCase &c = GetParam();
    EXPECT_EQ(GlobMatch(c.pattern, c.subject), c.matches) << c.pattern << " | " << c.subject;
#ifndef _WIN32
    EXPECT_EQ(::fnmatch(c.pattern, c.subject, 0) == 0, c.matches)
        << c.pattern << " | " << c.subject;
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Table, Globs,
    ::testing::Values(
        GlobCase{"*.txt", "record.txt", true}, GlobCase{"*.txt", "record.txt.bak", false},
        GlobCase{"*.txt", "a/b.txt", true}, GlobCase{"reports", "reports", true},
        GlobCase{"reports/*", "reports/2026/a.txt", true}, GlobCase{"rec?.txt", "rec1.txt", true},
        GlobCase{"rec?.txt", "rec10.txt", false}, GlobCase{"[abc]*", "b-file", true},
        GlobCase{"[abc]*", "d-file", false}, GlobCase{"[!0-9]*", "x1", true},
        GlobCase{"[!0-9]*", "1x", false}, GlobCase{"[^a-c]", "d", true}, GlobCase{"[]]", "]", true},
        GlobCase{"[a-]", "-", true}, GlobCase{"\\*x", "*x", true}, GlobCase{"\\*x", "ax", false},
        GlobCase{"a\\", "a\\", false}, GlobCase{"[", "[", true}, GlobCase{"*", "", true},
        GlobCase{"", "", true}, GlobCase{"?", "", false}, GlobCase{"**b", "aab", true},
        GlobCase{"*a*b*c", "xaybzc", true}, GlobCase{"*a*b*c", "xaybz", false},
        GlobCase{"\xE8\xB4\xA2\xE5\x8A\xA1", "\xE8\xB4\xA2\xE5\x8A\xA1", true},
        GlobCase{"*\xE5\x8A\xA1*", "\xE8\xB4\xA2\xE5\x8A\xA1.txt", true}));

}  // namespace
}  // namespace vizizovive::tools

/*
 * Pins down how version text is read, printed and compared. Tables feed text through parsing and
 * check the parts against a version built from numbers, so a parsing error also shows in the
 * comparisons, which start from text too. Two comparisons are kept apart: IsCoveredBy checks parts
 * independently, while IsNewerThan goes by significance.
 */
#include "helpers/Version.h"

#include <gtest/gtest.h>

#include <vector>

namespace Sonvia {
namespace {

struct ParseCase {
    std::wstring text;
    int major, minor, build, revision;
    std::wstring printed;
};

TEST(Version, ParsesAndPrints)
{
    // Missing major and minor become 0, missing build and revision -1. An empty part ends the
    // reading, so "1..2" gives 1.0, but an unreadable one counts as 0 and reading goes on. Too
    // large a number stops at 2147483647. Without a build two parts are printed, otherwise all
    // four.
    const std::vector<ParseCase> cases = {
        {L"1.1.6.0", 1, 1, 6, 0, L"1.1.6.0"},
        {L"2.5", 2, 5, -1, -1, L"2.5"},
        {L"1.2.3", 1, 2, 3, -1, L"1.2.3.-1"},
        {L"", 0, 0, -1, -1, L"0.0"},
        {L".5", 0, 0, -1, -1, L"0.0"},
        {L"1..2", 1, 0, -1, -1, L"1.0"},
        {L"1.x.3", 1, 0, 3, -1, L"1.0.3.-1"},
        {L"1.2.3.4.5", 1, 2, 3, 4, L"1.2.3.4"},
        {L"1.", 1, 0, -1, -1, L"1.0"},
        {L" 7. -2.+3.4b", 7, -2, 3, 4, L"7.-2.3.4"},
        {L"99999999999.1", 2147483647, 1, -1, -1, L"2147483647.1"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        const Version version(c.text);
        EXPECT_EQ(version, Version(c.major, c.minor, c.build, c.revision));
        EXPECT_EQ(version.ToString(), c.printed);
    }
    EXPECT_EQ(Version(), Version(0, 0, -1, -1));
    Version reused(L"3.4.5.6");
    // Parsing again must reset every part, not just those in the new text.
    reused.Parse(L"1");
    EXPECT_EQ(reused, Version(1, 0, -1, -1));
}

TEST(Version, ComparesPartByPart)
{
    struct Case {
        const wchar_t* version;
        const wchar_t* other;
        // Major is compared in each case, minor and build only when asked, revision not at all.
        bool checkMinor, checkBuild, covered;
    };
    const std::vector<Case> covered = {
        {L"1.0.8", L"1.1.6", true, true, false},  // 8 > 6, although 1.0 < 1.1
        {L"1.0.8", L"1.1.6", true, false, true},
        {L"2.0", L"1.9", false, false, false},
        {L"2.0", L"1.9", true, true, false},
        {L"1.9", L"2.0", true, false, false},  // parts one by one, not by significance
        {L"1.9", L"2.0", false, false, true},
        {L"1.1.6.9", L"1.1.6.0", true, true, true},
    };
    for (size_t i = 0; i < covered.size(); ++i) {
        const Case& c = covered[i];
        EXPECT_EQ(Version(c.version).IsCoveredBy(Version(c.other), c.checkMinor, c.checkBuild), c.covered)
            << "case " << i;
    }

    EXPECT_TRUE(Version(L"1.2").IsNewerThan(Version(L"1.1.9")));
    // Revision does not count here either. A missing build is -1, so 1.1.0 is newer than 1.1.
    EXPECT_FALSE(Version(L"1.1.6.5").IsNewerThan(Version(L"1.1.6.0")));
    EXPECT_FALSE(Version(L"1.1").IsNewerThan(Version(L"1.1.0")));
    EXPECT_TRUE(Version(L"1.1.0").IsNewerThan(Version(L"1.1")));
    EXPECT_TRUE(Version(L"2.0").IsNewerThan(Version(L"1.99.99")));
    EXPECT_FALSE(Version(L"1.1.6").IsNewerThan(Version(L"1.1.6")));
}

}  // namespace
}  // namespace Sonvia

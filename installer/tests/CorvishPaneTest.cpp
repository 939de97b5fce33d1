// The pane's entry points and its texts, without a download.
#include "PaneFixture.h"

namespace sonvia::installer::test {
namespace {

namespace fs = std::filesystem;

using CorvishPaneTest = PaneFixture;

// Of started and succeeded, only the pair true and false moves on; an installation that never
// started leaves the pane in place.
TEST_F(CorvishPaneTest, EnteringIsSkippedOnlyAfterAnInstallationThatFailed)
{
    struct Case {
        bool started, succeeded;
        int moves;
    };
    // The local host, view and pane hide the fixture's members, so the counts begin at zero for
    // each case.
    for (const Case& given : {Case{true, false, 1}, Case{true, true, 0}, Case{false, false, 0}}) {
        FakeHost host;
        FakeView view;
        host.started = given.started;
        host.succeeded = given.succeeded;
        Corvish pane(host, view, configuration, texts, nullptr);
        pane.WillEnterPane(PaneDirection::Forward);
        EXPECT_EQ(given.moves, host.nextPaneCalls) << given.started << given.succeeded;
        EXPECT_EQ(0, view.progressShown);
        EXPECT_TRUE(view.alerts.empty());
    }
}

TEST_F(CorvishPaneTest, EnteringDisablesPrevious)
{
    makePane().DidEnterPane(PaneDirection::Forward);
    EXPECT_EQ(std::vector<bool>{false}, host.previousEnabled);
}

// Even when the direction is Backward the pane calls GotoNextPane itself and returns false, so the
// host is moved exactly once.
TEST_F(CorvishPaneTest, LeavingBackwardMovesOnWithoutAFolderOrADownload)
{
    serveWhole(payload);
    EXPECT_FALSE(makePane().ShouldExitPane(PaneDirection::Backward));
    EXPECT_EQ(1, host.nextPaneCalls);
    EXPECT_FALSE(fs::exists(folder(0)));
    EXPECT_EQ(0, view.progressShown);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CorvishPaneTest, MissingTextsShowTheirKeys)
{
    // Just one text is known, so the button reads "Again" while the other lookups fall back to
    // their keys. Occupying all 100 numbers below brings up the alert without a download.
    texts = TextTable(std::map<std::string, std::string>{{"RETRY_BUTTON", "Again"}});
    for (int number = 0; number < 100; ++number)
        fs::create_directory(folder(number));
    makePane();
    EXPECT_EQ("PaneTitle", pane->Title());
    EXPECT_FALSE(pane->ShouldExitPane(PaneDirection::Forward));
    ASSERT_EQ(1u, view.alerts.size());
    EXPECT_EQ("ALERT_TITLE", view.alerts[0].title);
    // Position 0 means the message starts with the key; more may follow it.
    EXPECT_EQ(0u, view.alerts[0].message.find("DownloadErrorAlertMessage"));
    EXPECT_EQ("Again", view.alerts[0].retry);
    EXPECT_EQ("SKIP_BUTTON", view.alerts[0].skip);
}

// Only the first {0} is replaced, and percent signs pass through untouched. 9007199254740993 is
// 2^53 + 1, which a double can't hold, so a detour through floating point would change its last
// digit.
TEST(TextTableTest, SizeIsSubstitutedByOurOwnCode)
{
    struct Case {
        const char* text;
        int64_t number;
        const char* expected;
    };
    for (const Case& given : {Case{"Downloading ({0} KB)", 146, "Downloading (146 KB)"},
                              Case{"%s%n%d {0} {0}", 3, "%s%n%d 3 {0}"}, Case{"No number", 7, "No number"},
                              Case{"{0}", 9007199254740993, "9007199254740993"}})
        EXPECT_EQ(given.expected, TextTable::Substitute(given.text, given.number));
    // An empty map has no text and gives back the key, whereas a default table brings a text of
    // its own for it.
    EXPECT_EQ("DOWNLOADING", TextTable(std::map<std::string, std::string>()).Lookup("DOWNLOADING"));
    EXPECT_NE("DOWNLOADING", TextTable().Lookup("DOWNLOADING"));
}

} // namespace
} // namespace sonvia::installer::test

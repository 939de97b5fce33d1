// Where Continue puts the download: the numbered folder search.
#include <sys/stat.h>
#include <unistd.h>

#include "PaneFixture.h"

namespace sonvia::installer::test {
namespace {

namespace fs = std::filesystem;

// What stands at the taken numbers before the pane runs; one kind serves for the whole case. A
// dangling link has a name but no target, so a check that follows links reports nothing there
// although the name is taken.
enum class Occupant { Folder, File, DanglingLink };

struct FolderCase {
    const char* name;
    std::vector<int> present;
    Occupant occupant;
    bool yes;
    int used;                   // -1: no folder, so the alert comes at once
    std::vector<int> leftEmpty; // created by this run and not used
};

// A case is shown by its name: a test's name is then the same in every build.
void PrintTo(const FolderCase& c, std::ostream* out)
{
    *out << c.name;
}

class CorvishFolderTest : public PaneFixture, public ::testing::WithParamInterface<FolderCase> {};

// Occupies the given numbers, runs Continue once, then checks the folders on disk before the
// pane's own outcome. Every number from 0 to 100 is accounted for: occupied beforehand, made by
// this run, or still absent.
TEST_P(CorvishFolderTest, ContinueUsesAFolderOfItsOwnMaking)
{
    const FolderCase& given = GetParam();
    for (int number : given.present) {
        const std::string path = folder(number);
        switch (given.occupant) {
        case Occupant::Folder:
            fs::create_directory(path);
            break;
        case Occupant::File:
            std::ofstream(path) << "someone else's";
            break;
        case Occupant::DanglingLink:
            // The target is never created, so the link leads nowhere. The assertion stops the test
            // if the link can't be made, because the number would then simply be free.
            ASSERT_EQ(0, ::symlink((mTemporary + "/nowhere").c_str(), path.c_str()));
            break;
        }
    }
    // The add-on is on offer in every case, so an empty request list further down means that the
    // pane didn't ask for it.
    serveWhole(payload);
    view.yes = given.yes;
    makePane();
    ASSERT_TRUE(continueAndWait());

    // The numbers this run should have made: with 1 occupied, 2 used and 0 left empty, the set is
    // {0, 2}.
    std::set<int> expectedNew(given.leftEmpty.begin(), given.leftEmpty.end());
    if (given.used >= 0)
        expectedNew.insert(given.used);
    // Goes one past the last usable number, 99, so that a folder made at 100 is noticed too.
    for (int number = 0; number <= 100; ++number) {
        const bool wasThere = std::find(given.present.begin(), given.present.end(), number) != given.present.end();
        if (wasThere)
            continue;
        // Existence is checked through links, which is fine here because occupied numbers,
        // dangling links among them, were passed over above.
        EXPECT_EQ(expectedNew.count(number) == 1, fs::exists(folder(number))) << "folder " << number;
        if (expectedNew.count(number)) {
            EXPECT_EQ(0700u, mode(folder(number))) << "folder " << number;
        }
    }
    for (int number : given.leftEmpty)
        EXPECT_TRUE(entries(folder(number)).empty()) << "folder " << number;
    // The occupant must still be what it was. The symlink check looks at the link itself and so
    // holds for a dangling one, where the regular file check alone would fail.
    if (given.occupant != Occupant::Folder) {
        for (int number : given.present)
            EXPECT_TRUE(fs::is_symlink(folder(number)) || fs::is_regular_file(folder(number)));
    } else {
        for (int number : given.present)
            EXPECT_TRUE(entries(folder(number)).empty()) << "someone else's folder " << number << " was used";
    }

    // The fake view has no scripted answer here and returns Other, after which the pane stays
    // where it is: one alert, no move, no progress and no request.
    if (given.used < 0) {
        EXPECT_TRUE(logged("downloadAAC: Couldn't create temporary folder!"));
        ASSERT_EQ(1u, view.alerts.size());
        EXPECT_EQ(0, view.progressShown);
        EXPECT_EQ(0, host.nextPaneCalls);
        EXPECT_TRUE(server.requests().empty());
        EXPECT_EQ("", pane->DownloadFolder());
    } else if (!given.yes) {
        // With "no" the pane moves on at once, yet the folder has been made and stays empty.
        EXPECT_EQ(1, host.nextPaneCalls);
        EXPECT_TRUE(view.alerts.empty());
        EXPECT_TRUE(server.requests().empty());
        EXPECT_TRUE(entries(folder(given.used)).empty());
    } else {
        EXPECT_EQ(1, host.nextPaneCalls);
        EXPECT_TRUE(view.alerts.empty());
        EXPECT_EQ(addon(given.used), pane->InstalledFile());
        EXPECT_EQ(payload, readFile(addon(given.used)));
    }
}

// Both ends are included, so range(0, 99) gives 100 numbers; a first above last gives none.
std::vector<int> range(int first, int last)
{
    std::vector<int> numbers;
    for (int number = first; number <= last; ++number)
        numbers.push_back(number);
    return numbers;
}

// Leaves 99 as the only gap below 100. The search can make 99 but then meets the occupied 100,
// which is why the case expects failure with 99 left behind.
std::vector<int> allButNinetyNine()
{
    std::vector<int> numbers = range(0, 98);
    numbers.push_back(100);
    return numbers;
}

// In OneThereZeroFree the free 0 is made but not used: 1 is occupied, so the run ends up in 2 and
// leaves 0 empty. The names become test name suffixes, so they must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorvishFolderTest,
    ::testing::Values(FolderCase{"NoneThere", {}, Occupant::Folder, true, 0, {}},
                      FolderCase{"ZeroToTwoThere", {0, 1, 2}, Occupant::Folder, true, 3, {}},
                      FolderCase{"OneThereZeroFree", {1}, Occupant::Folder, true, 2, {0}},
                      FolderCase{"AllThere", range(0, 99), Occupant::Folder, true, -1, {}},
                      // The last number looks one further, past the range.
                      FolderCase{"NinetyNineFreeHundredThere", allButNinetyNine(), Occupant::Folder, true, -1, {99}},
                      FolderCase{"NoStillMakesAFolder", {0}, Occupant::Folder, false, 1, {}},
                      FolderCase{"AFileIsNotAFolderToUse", {0}, Occupant::File, true, 1, {}},
                      FolderCase{"ALinkIsNotAFolderToUse", {0}, Occupant::DanglingLink, true, 1, {}}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

using CorvishNoFolderTest = PaneFixture;

// The first try and two retries give three alerts and three log lines, and Skip then moves on
// once. All of it happens inside the single ShouldExitPane call, so no events are drained.
TEST_F(CorvishNoFolderTest, RetryFailsTheSameWayUntilSkipped)
{
    for (int number : range(0, 99))
        fs::create_directory(folder(number));
    view.answers = {AlertAnswer::Retry, AlertAnswer::Retry, AlertAnswer::Skip};
    makePane();
    EXPECT_FALSE(pane->ShouldExitPane(PaneDirection::Forward));

    EXPECT_EQ(3u, view.alerts.size());
    EXPECT_EQ(3, static_cast<int>(std::count(log.begin(), log.end(), "downloadAAC: Couldn't create temporary folder!")));
    EXPECT_EQ(1, host.nextPaneCalls);
    EXPECT_FALSE(fs::exists(folder(100)));
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
} // namespace sonvia::installer::test

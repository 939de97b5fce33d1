/*
 * Writes a trust file below a temporary home folder, then reads the disk back to check its bytes,
 * its permissions and what happens to folders or links already there. The cases share no state, as
 * each makes its own home.
 */
#include "TrustFile.h"

#include "CoreTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace Sonvia::Web {
namespace {

namespace fs = std::filesystem;

// lstat looks at a link itself, not its target. If it fails, the zeroed struct makes the result 0.
int ModeOf(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return static_cast<int>(info.st_mode & 07777);
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(TrustFileTest, HoldsTheVisualFolderForTheUserAlone)
{
    Testing::TemporaryFolder home;
    const std::string config = home.Path().string();
    const fs::path folder = TrustFile::FolderOf(config);
    const fs::path file = folder / TrustFile::FileName;

    ASSERT_TRUE(TrustFile::Write(config, L"/home/u/.local/share/SONVIA/visual \u00e9"));
    // The path is stored as UTF-8 with no line end: U+00E9 becomes the two bytes C3 A9.
    EXPECT_EQ(ReadAll(file), "/home/u/.local/share/SONVIA/visual \xc3\xa9");
    EXPECT_EQ(ModeOf(file), 0600);
    // Climbs from the innermost folder and stops before the home, whose mode Write does not set.
    for (fs::path level = folder; level != home.Path(); level = level.parent_path())
        EXPECT_EQ(ModeOf(level), 0700) << level;

    // Written again: replaced, also when someone planted a link at its name.
    const fs::path elsewhere = home.Path() / "elsewhere.txt";
    { std::ofstream(elsewhere) << "keep"; }
    // create_symlink throws if the name is taken.
    fs::remove(file);
    fs::create_symlink(elsewhere, file);
    ASSERT_TRUE(TrustFile::Write(config, L"/v2"));
    EXPECT_EQ(ReadAll(file), "/v2");
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(ReadAll(elsewhere), "keep");
    // One entry means no temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(TrustFileTest, AnExistingFolderIsLeftAsItIs)
{
    Testing::TemporaryFolder home;
    fs::create_directories(home.Path() / "Macromedia");
    // Set explicitly, so the umask cannot change the starting mode.
    fs::permissions(home.Path() / "Macromedia", fs::perms(0755));
    ASSERT_TRUE(TrustFile::Write(home.Path().string(), L"/v"));
    EXPECT_EQ(ModeOf(home.Path() / "Macromedia"), 0755);
}

TEST(TrustFileTest, AFolderThatCannotBeMadeIsReported)
{
    Testing::TemporaryFolder home;
    { std::ofstream(home.Path() / "Macromedia") << "a file in the way"; }
    EXPECT_FALSE(TrustFile::Write(home.Path().string(), L"/v"));
}

}  // namespace
}  // namespace Sonvia::Web

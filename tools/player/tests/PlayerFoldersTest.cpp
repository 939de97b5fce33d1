// Where the player keeps its logs and temporary files when the environment
// does not say: the home folder from the password database, or with none at
// all a private folder, never a shared one.
#include "PlayerFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every test here starts with none of the listed variables set except TMPDIR, which points at a
// fresh folder. Whatever the code under test picks as a fallback therefore lies under root, and
// the tests can compare whole paths. TearDown puts the caller's values back, so later tests in the
// same process are not affected.
class PlayerFoldersWithoutEnvironment : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "sonvia-folders-test-XXXXXX").string();
        // mkdtemp writes the chosen name over the six X's, so it needs a writable string, and root
        // can only be taken from the pattern after the call.
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        root = pattern;
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            // An unset variable is kept as nullopt, apart from one set to an empty text, so that
            // TearDown can restore either state exactly.
            saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        // This has to follow the loop, which unsets TMPDIR along with the others after saving its
        // value.
        setenv("TMPDIR", root.c_str(), 1);
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
        fs::remove_all(root);
    }

    static constexpr const char* kVariables[] = {"HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR",
                                                 "TMPDIR"};
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    std::string root;
};

TEST_F(PlayerFoldersWithoutEnvironment, TheHomeFromThePasswordDatabaseHoldsThem)
{
    HomeFolderFound home;
    home.path = root + "/home";
    home.fromPasswordDatabase = true;
    PlayerFolders folders(home);
    EXPECT_EQ(root + "/home/.local/state/SONVIA/Logs", folders.Logs());
    // A find result of 0 means the text starts with this prefix; the rest of the folder's name is
    // left open.
    EXPECT_EQ(0u, folders.Temp().find(root + "/home/.local/share/SONVIA/sonvia-play-")) << folders.Temp();
    EXPECT_TRUE(fs::is_directory(folders.Logs()));
    EXPECT_NE(std::string::npos, folders.Description().find("password database")) << folders.Description();
}

TEST_F(PlayerFoldersWithoutEnvironment, WithNoHomeAtAllAPrivateFolderHoldsThem)
{
    // Declared outside the block so that the path is still known once the PlayerFolders object has
    // been destroyed.
    std::string own;
    {
        PlayerFolders folders(HomeFolderFound{});
        const std::string prefix = root + "/sonvia-play-files-";
        ASSERT_EQ(0u, folders.Logs().find(prefix)) << folders.Logs();
        // Cuts the log path at the first slash after the prefix:
        // root/sonvia-play-files-Ab12/state/SONVIA/Logs would give root/sonvia-play-files-Ab12.
        own = folders.Logs().substr(0, folders.Logs().find('/', prefix.size()));
        EXPECT_EQ(own + "/state/SONVIA/Logs", folders.Logs());
        EXPECT_EQ(0u, folders.Temp().find(own + "/share/SONVIA/sonvia-play-")) << folders.Temp();
        struct stat info {};
        ASSERT_EQ(0, stat(own.c_str(), &info));
        // The mask drops the file type bits of st_mode, leaving the permissions, which must give
        // access to the owner alone.
        EXPECT_EQ(0700u, info.st_mode & 0777);
        EXPECT_NE(std::string::npos, folders.Description().find("private folder " + own)) << folders.Description();
    }
    // Checked after the destructor has run, since the logs must outlive the object that made their
    // folder.
    EXPECT_TRUE(fs::is_directory(own + "/state/SONVIA/Logs")) << "the logs stay";
}

}  // namespace

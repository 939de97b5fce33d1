// What the scene panels decide without a window: the Save Echoverse dialog's
// starting state, which item-icon files may be deleted, and which visual
// files become an Echoverse's components.
#include "FileSystemPath.h"
#include "SkinDialog.h"
#include "SkinSaveRules.h"
#include "VisualIconFile.h"

#include "CoreTestSupport.h"
#include "SkinManifest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Sonvia::Testing {
namespace {

namespace fs = std::filesystem;
using UI::SkinSaveRules;

TEST(SkinSaveRulesTest, TheStartFollowsTheStreamThePlaylistTheLoginAndTheAuthor)
{
    // A row is a situation and the start expected for it. Streaming needs a song that is both
    // remote and shareable; a protected song of another author forces the choice instead, so the
    // box is checked but cannot be changed and song matching is disabled too. The lock row needs
    // the ssl cookie as well as a streaming choice that is enabled.
    struct Row {
        const char* name;
        SkinSaveRules::Situation situation;
        // The name is kept when the Echoverse has no author or the author equals the user exactly:
        // "Ann" and "ann" are two people here. Upload depends only on somebody being logged in.
        bool keepName, streamingChecked, streamingEnabled, songMatchEnabled, lockRowShown, upload;
        const wchar_t* message;
    };
    const wchar_t* const local = SkinSaveRules::NotAStreamMessage;
    const wchar_t* const unshared = SkinSaveRules::NotShareableMessage;
    // author, user, remote, shareable, protected, ssl
    const Row rows[] = {
        {"a local file", {L"ann", L"ann", false, true, false, true}, true, false, false, true, false, true, local},
        {"a stream of a playlist without bit 1", {L"ann", L"ann", true, false, false, true}, true, false, false, true,
         false, true, unshared},
        {"a stream of a playlist with bit 1 and the ssl cookie", {L"ann", L"ann", true, true, false, true}, true, true,
         true, true, true, true, L""},
        {"the same without the ssl cookie", {L"ann", L"ann", true, true, false, false}, true, true, true, true, false,
         true, L""},
        {"a protected song of another author", {L"bob", L"ann", true, true, true, true}, false, true, false, false, false,
         true, L""},
        {"a protected local song of another author", {L"bob", L"ann", false, true, true, true}, false, true, false, false,
         false, true, local},
        {"a protected song of one's own", {L"ann", L"ann", true, true, true, true}, true, true, true, true, true, true,
         L""},
        {"nobody logged in, an Echoverse with an author", {L"bob", L"", true, true, false, true}, false, true, true, true,
         true, false, L""},
        {"nobody logged in, an Echoverse without author", {L"", L"", true, true, false, true}, true, true, true, true, true,
         false, L""},
        {"another user, an Echoverse without author", {L"", L"ann", true, true, false, true}, true, true, true, true, true,
         true, L""},
        {"an author differing only in case", {L"Ann", L"ann", true, true, false, true}, false, true, true, true, true, true,
         L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // For the protected local song of another author, for example, streaming is checked and
        // disabled, yet the message for local files is still given: the message follows the song,
        // not the state of the box.
        const SkinSaveRules::Start start = SkinSaveRules::Decide(row.situation);
        EXPECT_EQ(row.keepName, start.keepName);
        EXPECT_EQ(row.streamingChecked, start.streamingChecked);
        EXPECT_EQ(row.streamingEnabled, start.streamingEnabled);
        EXPECT_EQ(row.songMatchEnabled, start.songMatchEnabled);
        EXPECT_EQ(row.lockRowShown, start.lockRowShown);
        EXPECT_EQ(row.upload, start.uploadChecked);
        EXPECT_EQ(std::wstring(row.message), start.message);
    }
    // The rows compare with the constants themselves and would accept any wording, so the texts
    // are spelled out once here.
    EXPECT_EQ(std::wstring(L"The currently playing song is not an internet stream and cannot be shared.\n"
                           L"Play an audio stream before saving to create a Streaming Echoverse."),
              local);
    EXPECT_EQ(std::wstring(L"The currently playing song is not a shareable audio stream.  Please choose a different "
                           L"stream to create a Streaming Echoverse."),
              unshared);
}

class VisualFolderTest : public ::testing::Test {
protected:
    VisualFolderTest()
    {
        fs::create_directories(visual / "sub");
        fs::create_directories(outside);
    }
    // Returns the path it was given, so a table row can create its file and name it in one
    // expression.
    fs::path Write(const fs::path& path)
    {
        WriteWholeFile(path, "x");
        return path;
    }

    // Members are initialized in the order they are declared, and the two paths below are built
    // from this one; it has to stay first.
    TemporaryFolder root;
    fs::path visual = root.Path() / "data" / "visual";
    fs::path outside = root.Path() / "elsewhere";
};

// The name a movie reports may be relative to the visual folder or absolute. Scene files are
// protected only at the top of the folder: "sub/snRoot.swf" is deleted, "snRoot.swf" is not.
TEST_F(VisualFolderTest, OnlyOwnCopiesInsideTheVisualFolderAreDeleted)
{
    struct Row {
        const char* name;
        fs::path file;    // made before the call
        std::wstring icon;  // what the movie reported
        bool deleted;
    };
    // The row for the link watches the file it points to, which must survive.
    fs::create_symlink(Write(outside / "linked.png"), visual / "link.png");
    // All files are made while the table is built, before the first deletion. From data/visual the
    // name "../../elsewhere/e.png" climbs two levels and ends at a file that really exists, so the
    // refusal is not just a missing file.
    const Row rows[] = {
        {"a relative name inside", Write(visual / "a.png"), L"a.png", true},
        {"an absolute path inside", Write(visual / "b.png"), sonvia::FromPath(visual / "b.png"), true},
        {"a file in a subfolder", Write(visual / "sub" / "c.png"), L"sub/c.png", true},
        {"a scene file of that name in a subfolder", Write(visual / "sub" / "snRoot.swf"), L"sub/snRoot.swf", true},
        {"a scene file at the top", Write(visual / "snRoot.swf"), L"snRoot.swf", false},
        {"the scene page", Write(visual / "SONVIA.html"), sonvia::FromPath(visual / "SONVIA.html"), false},
        {"an absolute path elsewhere", Write(outside / "d.png"), sonvia::FromPath(outside / "d.png"), false},
        {"a way out of the folder", Write(outside / "e.png"), L"../../elsewhere/e.png", false},
        {"a link to a file elsewhere", outside / "linked.png", L"link.png", false},
        {"a folder", visual / "sub", L"sub", false},
        {"nothing there", visual / "missing.png", L"missing.png", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const bool before = fs::exists(row.file);
        EXPECT_EQ(row.deleted, UI::VisualIconFile::DeleteIfOwned(row.icon, sonvia::FromPath(visual)));
        // A file must be gone if it was deleted or was never there. For "missing.png" before is
        // false, so its absence is the expected result although nothing was deleted.
        EXPECT_EQ(row.deleted || !before, !fs::exists(row.file));
    }
}

TEST_F(VisualFolderTest, ComponentsAreEveryFileButTheTopSceneFilesCutToAUuidsLength)
{
    // These seven names are left out at the top only; "player.swf" in the subfolder is written as
    // well and does become a component.
    for (const char* name : {"SONVIA.html", "snRoot.swf", "snHead.swf", "snSound.swf", "VisualProp.swf",
                             "MotionProp.swf", "player.swf"})
        Write(visual / name);
    Write(visual / "sub" / "player.swf");
    Write(visual / "photo.jpg");
    Write(visual / ".hidden");
    Write(visual / "archive.tar.gz");
    // Forty digits before the extension, of which the first 36 are kept.
    Write(visual / "0123456789012345678901234567890123456789.flv");
    fs::create_directories(visual / "sub" / "deeper");
    Write(visual / "sub" / "deeper" / "clip.flv");

    // The manifest starts with an entry that must vanish: collecting replaces the list and does
    // not add to it.
    IO::SkinManifest manifest;
    manifest.AddComponent(L"left from before");
    UI::SkinDialog::CollectComponents(manifest, sonvia::FromPath(visual));
    std::vector<std::wstring> components = manifest.GetComponents();
    // A folder is read in no particular order, so the names are sorted before they are compared.
    std::sort(components.begin(), components.end());
    // Only the last extension is dropped, so "archive.tar.gz" gives "archive.tar", and ".hidden"
    // counts as a name without one. Files in subfolders appear without their folder, and the
    // folders themselves do not appear.
    EXPECT_EQ((std::vector<std::wstring>{L".hidden", L"012345678901234567890123456789012345", L"archive.tar", L"clip",
                                         L"photo", L"player"}),
              components);

    // A folder that does not exist empties the list left by the call above and raises no error.
    UI::SkinDialog::CollectComponents(manifest, sonvia::FromPath(root.Path() / "none"));
    EXPECT_TRUE(manifest.GetComponents().empty());
}

}  // namespace
}  // namespace Sonvia::Testing

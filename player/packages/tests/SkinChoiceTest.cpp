// The Echoverse manager's handler registry, the choice of an Echoverse for a
// song without one, and the default Echoverse with its options.
#include "FileSystemPath.h"
#include "SkinManagerTestSupport.h"

#include "Library.h"
#include "LibrarySession.h"

#include "core/CoreImp.h"
#include "helpers/Utf8Text.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/PathManager.h"
#include "settings/PropertyCollection.h"

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace Sonvia::Testing {
namespace {

// The live options section. Writing to it directly bypasses the manager's setters, which is how a
// mode outside their range gets in below.
PropertyMap* SkinOptions()
{
    return CoreImp::Get().GetConfiguration()->GetOptions().GetSection(L"skins");
}

// The parts build on each other: current.sns, loaded for the mode checks, is later the default
// Echoverse and then the one row a random choice can find.
TEST_F(SkinManagerTest, RegistryEntryNamesAndChoice)
{
    // Registry.
    EXPECT_EQ(L"A handler is already registered for: motion",
              SkinErrorText([&] { skins->RegisterHandler(L"motion", motionHandler.get()); }));
    EXPECT_EQ(L"The handler nope does not exist", SkinErrorText([&] { skins->GetHandler(L"nope"); }));
    EXPECT_EQ(L"The handler nope does not exist", SkinErrorText([&] { skins->UnregisterHandler(L"nope"); }));
    EXPECT_EQ(motionHandler.get(), skins->GetHandler(L"motion"));

    // Entry names.
    struct Split {
        const wchar_t* entry;
        const wchar_t* handler;
        const wchar_t* rest;
    };
    for (const Split& split : {Split{L"motion/listrotate.htbin", L"motion", L"listrotate.htbin"},
                               Split{L"manifest.xml", L"manifest.xml", L"manifest.xml"},
                               Split{L"visual/a/b.png", L"visual", L"a/b.png"}}) {
        // SplitEntryName works on its argument, hence the copy: it returns the part before the
        // first slash and leaves the rest in the string. "visual/a/b.png" gives "visual" and
        // leaves "a/b.png"; without a slash both are the whole name.
        std::wstring entry = split.entry;
        EXPECT_EQ(split.handler, Services::SkinManager::SplitEntryName(entry)) << split.entry;
        EXPECT_EQ(split.rest, entry) << split.entry;
    }

    // The mode is clamped when set, kept as read from the options.
    skins->SetUnmatchedSongsMode(-5);
    EXPECT_EQ(0, skins->GetUnmatchedSongsMode());
    skins->SetUnmatchedSongsMode(7);
    EXPECT_EQ(2, skins->GetUnmatchedSongsMode());
    SkinOptions()->Set(L"UnmatchedSongs", L"5");
    // FireChanged(0) makes the manager take the mode over from the options. This way does not
    // clamp, so the choice itself has to cope with a value such as 5.
    CoreImp::Get().GetConfiguration()->GetOptions().FireChanged(0);
    EXPECT_EQ(5, skins->GetUnmatchedSongsMode());
    std::wstring current = MakeSkin("current.sns");
    ASSERT_TRUE(skins->LoadSkin(current, false, false));
    EXPECT_EQ(current, skins->GetSkinForUnmatchedSong()) << "5 acts as 2: the current Echoverse";

    // Mode 1 without a default; a default that is no file is not taken.
    skins->SetUnmatchedSongsMode(1);
    // current.sns is still loaded, yet mode 1 answers an empty path and does not fall back to it.
    EXPECT_EQ(L"", skins->GetSkinForUnmatchedSong());
    skins->SetDefaultSkin(Skins("missing.sns"));
    EXPECT_EQ(L"", SkinOptions()->Get(L"DefaultSkin"));
    skins->SetDefaultSkin(current);
    EXPECT_EQ(current, skins->GetSkinForUnmatchedSong());

    // Mode 0: a random row; none in an empty library.
    skins->SetUnmatchedSongsMode(0);
    // Loading current.sns gave it a row in the library, and with a single row the random choice
    // has a known result.
    EXPECT_EQ(current, skins->GetSkinForUnmatchedSong()) << "the one row there is";
    skins->RemoveSkin(current);
    EXPECT_EQ(L"", skins->GetRandomSkinLocation());

    // Where a saved file goes.
    struct InFolder {
        const wchar_t* path;
        const wchar_t* folder;
        const wchar_t* result;
    };
    // A folder counts as the same with or without its closing slash, and a path already in it
    // stays unchanged. A file in the parent folder is not in it: "/a/x.sns" with "/a/b" becomes
    // "/a/b/x.sns".
    for (const InFolder& c : {InFolder{L"/a/b/x.sns", L"/a/b/", L"/a/b/x.sns"},
                              InFolder{L"/a/b/x.sns", L"/c/", L"/c/x.sns"},
                              InFolder{L"/a/b/x.sns", L"/c", L"/c/x.sns"},
                              InFolder{L"/a/b/x.sns", L"/a/b", L"/a/b/x.sns"},
                              InFolder{L"/a/x.sns", L"/a/b", L"/a/b/x.sns"},
                              InFolder{L"x.sns", L"/a/b", L"/a/b/x.sns"}}) {
        std::wstring path = c.path;
        EXPECT_EQ(c.result, Services::PathManager::GetPathInFolder(path, c.folder)) << c.path << " in " << c.folder;
        // The path is changed in place as well as returned.
        EXPECT_EQ(c.result, path);
    }
}

// A save with no default Echoverse copies the built-in package from the application data into the
// skins folder, lists it and enters its path in the options.
TEST_F(SkinManagerTest, TheFirstOptionsSaveInstallsTheDefaultEchoverse)
{
    SkinEventLog events(*skins);
    Services::ConfigurationManagerImpl& configuration = *CoreImp::Get().GetConfiguration();
    skins->SetUnmatchedSongsMode(2);
    configuration.SaveOptions();

    const std::wstring installed = Skins(Helpers::ToUtf8(Services::SkinManager::DefaultSkinFile));
    EXPECT_EQ(installed, SkinOptions()->Get(L"DefaultSkin"));
    EXPECT_EQ(L"2", SkinOptions()->Get(L"UnmatchedSongs"));
    EXPECT_EQ(ReadWholeFile(home.AppData() / Helpers::ToUtf8(Services::SkinManager::DefaultSkinFile)),
              ReadWholeFile(Helpers::ToUtf8(installed)));
    EXPECT_NE(-1, SkinId(installed));
    EXPECT_EQ("Default Echoverse", SkinColumn(installed, "NAME"));
    EXPECT_EQ(1u, events.Of(L"Added").size());

    // Saved again: the file is left alone.
    struct stat before {};
    // Inode and modification time together show both ways of writing again: a replaced file has
    // another inode, one rewritten in place another time.
    ASSERT_EQ(0, ::stat(sonvia::PathBytes(installed).c_str(), &before));
    WriteWholeFile(Helpers::ToUtf8(installed) + ".marker", "");
    configuration.SaveOptions();
    struct stat after {};
    ASSERT_EQ(0, ::stat(sonvia::PathBytes(installed).c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(1, CountSkinRows());

    // Without the built-in package there is nothing to install.
    SkinOptions()->Set(L"DefaultSkin", L"");
    fs::remove(home.AppData() / sonvia::PathBytes(Services::SkinManager::DefaultSkinFile));
    // FireChanged(1) reaches the install step without a whole save, and the error comes out to the
    // caller.
    EXPECT_EQ(L"Default Echoverse not found", SkinErrorText([&] { configuration.GetOptions().FireChanged(1); }));
}

}  // namespace
}  // namespace Sonvia::Testing

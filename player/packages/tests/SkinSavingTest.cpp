// Saving the current Echoverse, rewriting a package's author, importing the
// skins folder, and removing packages.
#include "FileSystemPath.h"
#include "SkinManagerTestSupport.h"

#include "Library.h"
#include "LibrarySession.h"
#include "engine/Engine.h"

#include "RecordingVisualizer.h"
#include "core/CoreImp.h"
#include "helpers/CoreLog.h"
#include "helpers/TemporaryBeside.h"
#include "helpers/Utf8Text.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/PathManager.h"
#include "settings/PropertyCollection.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace Sonvia::Testing {
namespace {

// Keeps the order in which ReadPackage lists the entries, which is what ExpectHandlerOrder judges.
std::vector<std::wstring> EntryNames(const std::wstring& path)
{
    std::vector<std::wstring> names;
    for (const PackageEntry& entry : ReadPackage(path))
        names.push_back(entry.name);
    return names;
}

// "manifest.xml", the motion entries, "thumbnail.jpg", then the visual
// entries: the order in which the registered handlers write.
void ExpectHandlerOrder(const std::vector<std::wstring>& names)
{
    // A failed ASSERT leaves only this helper and not the test that called it. Four names also
    // make sure that there is something after the manifest to look at.
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(L"manifest.xml", names.front());
    const auto thumbnail = std::find(names.begin(), names.end(), L"thumbnail.jpg");
    ASSERT_NE(names.end(), thumbnail);
    // rfind from position 0 can only match at the very start, so this asks whether the name begins
    // with the folder.
    for (auto it = names.begin() + 1; it != thumbnail; ++it)
        EXPECT_EQ(0u, it->rfind(L"motion/", 0)) << *it;
    // With the thumbnail right behind the manifest the loop above would check nothing and pass.
    EXPECT_NE(names.begin() + 1, thumbnail) << "motion entries come before the thumbnail";
    for (auto it = thumbnail + 1; it != names.end(); ++it)
        EXPECT_EQ(0u, it->rfind(L"visual/", 0)) << *it;
}

// Counts SetDirty(0) calls.
class DirtyVisualizer : public RecordingVisualizer {
public:
    // Keeps every value and not only zeros, so a save that passes something else shows up in the
    // comparison.
    void SetDirty(int value) override { dirty.push_back(value); }
    std::vector<int> dirty;
};

TEST_F(SkinManagerTest, SaveWritesTheHandlersEntriesIntoTheSkinsFolder)
{
    SkinEventLog events(*skins);
    DirtyVisualizer visualizer;
    CoreImp::Get().SetActiveVisualizer(&visualizer);
    Services::Engine& engine = *CoreImp::Get().GetEngine();
    const fs::path visual = Helpers::ToUtf8(CoreImp::Get().GetPathManager()->GetVisualFolder());
    // The file becomes the entry "visual/picture.png" of the saved packages, which is looked for
    // below.
    WriteWholeFile(visual / "picture.png", "png");
    // The engine's room and intensity are expected back as the texts "6" and "3" in the saved
    // manifest.
    engine.SetRoomEnvironment(6);
    engine.SetRoomIntensity(3);
    // As the save dialog names it.
    skins->GetCurrentManifest()->properties[L"name"] = L"Mine";
    skins->GetCurrentManifest()->properties[L"uuid"] = L"u-mine";
    skins->BeginCreate(true);

    struct Case {
        std::wstring given;
        std::string file;
    };
    // A name without the extension gets it, one that has it in either case is left alone, and a
    // path elsewhere loses its folder: "elsewhere/y.sns" is saved as y.sns in the skins folder.
    for (const Case& c : {Case{L"x", "x.sns"}, Case{L"x.sns", "x.sns"}, Case{L"X.SNS", "X.SNS"},
                          Case{sonvia::FromPath(home.Root()) + L"/elsewhere/y.sns", "y.sns"}}) {
        std::wstring path = c.given;
        EXPECT_EQ(Skins(c.file), skins->SaveSkin(path, false)) << c.given;
        // SaveSkin also writes the final path back into its argument, so the caller must not count
        // on the path it passed in.
        EXPECT_EQ(Skins(c.file), path);
        EXPECT_TRUE(fs::exists(SkinsFolder() / c.file)) << c.given;
    }
    EXPECT_FALSE(fs::exists(home.Root() / "elsewhere"));

    const std::wstring saved = Skins("y.sns");
    const std::vector<std::wstring> names = EntryNames(saved);
    ExpectHandlerOrder(names);
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), L"visual/picture.png"));

    EXPECT_EQ(L"Mine", skins->GetCurrentName());
    // The last of the four saves decides what is current.
    EXPECT_EQ(saved, skins->GetCurrentLocation());
    EXPECT_FALSE(skins->IsCreating());
    // Creation mode was begun only once, yet each of the four saves announces its end.
    EXPECT_EQ(4u, events.Of(L"CreationEnded").size()) << "every save ends creation mode, announced";
    EXPECT_EQ(L"Saved:Mine|" + saved + L"|manifest", events.Of(L"Saved").back());
    EXPECT_EQ(std::vector<int>(4, 0), visualizer.dirty);
    // Reads the package from disk, so the values checked next are the ones written and not those
    // in memory.
    std::unique_ptr<IO::SkinManifest> manifest = skins->ReadPackageManifest(saved);
    ASSERT_NE(nullptr, manifest);
    EXPECT_EQ(L"6", manifest->properties[L"roomValue"]);
    EXPECT_EQ(L"3", manifest->properties[L"intensityValue"]);
    EXPECT_EQ("Mine", SkinColumn(saved, "NAME"));
    EXPECT_EQ(thumbnailHandler->bytes, SkinColumn(saved, "THUMBNAIL"));
    // The visualizer is a local object, so the core has to let go of it before the test returns.
    CoreImp::Get().SetActiveVisualizer(nullptr);
}

TEST_F(SkinManagerTest, TheBuiltInDefaultEchoverseListsItsEntriesInTheHandlersOrder)
{
    // Nothing is saved here: the default package is read where it lies in the home's application
    // data and held to the same order as a saved one.
    const std::vector<std::wstring> names =
        EntryNames(sonvia::FromPath(home.AppData() / Helpers::ToUtf8(Services::SkinManager::DefaultSkinFile)));
    ExpectHandlerOrder(names);
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), L"visual/room.png"));
}

TEST_F(SkinManagerTest, SaveWithReplaceTakesThePreviousPackagesPlace)
{
    // The default Echoverse, current, with an entry paired with it.
    std::wstring old = MakeSkin("old.sns", ManifestText{L"Old", L"u-old"});
    skins->AddSkin(old, L"");
    skins->SetDefaultSkin(old);
    // The pairing needs the id of the row, so the package has to be recorded first.
    const int entry = AddPairedEntry(SkinId(old));
    ASSERT_TRUE(skins->LoadSkin(old, false, false));

    std::wstring path = L"new";
    skins->SaveSkin(path, true);
    // SaveSkin has turned "new" into the full path by now. Everything that pointed to the old
    // package moves to the new one: the default setting and the song entry's pairing. The old file
    // and its row are gone.
    EXPECT_EQ(path, skins->GetDefaultSkin());
    EXPECT_FALSE(fs::exists(sonvia::PathBytes(old)));
    EXPECT_EQ(-1, SkinId(old));
    EXPECT_EQ(SkinId(path), EntrySkinId(entry));

    // Onto its own path: the file stays.
    std::wstring same = path;
    // Here the package to be replaced and the one just written are the same file, so removing the
    // previous one would delete the new save.
    skins->SaveSkin(same, true);
    EXPECT_TRUE(fs::exists(sonvia::PathBytes(path)));
    EXPECT_EQ(SkinId(path), EntrySkinId(entry));
    EXPECT_EQ(path, skins->GetDefaultSkin());
}

TEST_F(SkinManagerTest, AFailedSaveWritesAndRecordsNothing)
{
    SkinEventLog events(*skins);
    std::wstring current = MakeSkin("current.sns", ManifestText{L"Current", L"u-current"});
    ASSERT_TRUE(skins->LoadSkin(current, false, false));
    std::wstring existing = MakeSkin("existing.sns", ManifestText{L"Existing", L"u-existing"});
    // The bytes are kept because the save is tried over an existing file as well as under a new
    // name.
    const std::string before = ReadWholeFile(Helpers::ToUtf8(existing));

    FailingHandler failing;
    skins->RegisterHandler(L"zzz", &failing);
    skins->BeginCreate(false);
    for (const char* name : {"existing.sns", "fresh.sns"}) {
        std::wstring path = Helpers::FromUtf8(name);
        // The caller gets one general message whatever the handler threw. Replace is asked for so
        // that removing the current package too early would show below.
        EXPECT_EQ(L"An error occurred while saving the Echoverse.", SkinErrorText([&] { skins->SaveSkin(path, true); }));
    }
    // The handler is a local object and must be unregistered before it goes out of scope.
    skins->UnregisterHandler(L"zzz");
    EXPECT_EQ(before, ReadWholeFile(Helpers::ToUtf8(existing)));
    EXPECT_FALSE(fs::exists(SkinsFolder() / "fresh.sns"));
    EXPECT_EQ(-1, SkinId(Skins("fresh.sns")));
    EXPECT_EQ(current, skins->GetCurrentLocation());
    EXPECT_EQ(L"Current", skins->GetCurrentName());
    EXPECT_TRUE(fs::exists(sonvia::PathBytes(current))) << "replace did not get as far as removing";
    EXPECT_TRUE(events.Of(L"Saved").empty());
    EXPECT_FALSE(skins->IsCreating()) << "creation mode ends even so";
    // A package half written under a temporary name must not stay in the folder after the failure.
    for (const fs::directory_entry& file : fs::directory_iterator(SkinsFolder()))
        EXPECT_FALSE(Helpers::TemporaryBeside::IsOne(file.path().filename().string())) << file.path();
}

TEST_F(SkinManagerTest, ImportRecordsTheGoodPackagesAndDropsRowsOfGoneFiles)
{
    StatusLog status;
    std::vector<std::wstring> good;
    for (int i = 0; i < 5; ++i) {
        good.push_back(MakeSkin("good" + std::to_string(i) + ".sns",
                                ManifestText{L"Good " + std::to_wstring(i), L"u-good" + std::to_wstring(i)}));
    }
    // An Echoverse in capitals is one all the same.
    good.push_back(MakeSkin("LOUD.SNS", ManifestText{L"Loud", L"u-loud"}));
    const std::string goodBytes = ReadWholeFile(Helpers::ToUtf8(good[0]));
    // Three kinds of damage: a real package that lost its last 20 bytes, 4096 equal bytes, and a
    // file with nothing in it.
    const std::vector<std::pair<std::string, std::string>> damaged = {
        {"cut.sns", goodBytes.substr(0, goodBytes.size() - 20)}, {"noise.sns", std::string(4096, '\x13')},
        {"empty.sns", ""}};
    for (const auto& [name, bytes] : damaged)
        WriteWholeFile(SkinsFolder() / name, bytes);
    // These hold the bytes of a good package, so only their name or their place can keep them out
    // of the library.
    WriteWholeFile(SkinsFolder() / ".hidden.sns", goodBytes);
    WriteWholeFile(SkinsFolder() / "other.txt", goodBytes);
    fs::create_directories(SkinsFolder() / "sub");
    WriteWholeFile(SkinsFolder() / "sub" / "deep.sns", goodBytes);

    // Rows of a package that is gone, and of web Echoverses, before the import.
    std::wstring gone = MakeSkin("gone.sns", ManifestText{L"Gone", L"u-gone"});
    // The row has to be made while the file exists; deleting the file afterwards leaves the kind
    // of row the import should drop.
    skins->AddSkin(gone, L"");
    fs::remove(sonvia::PathBytes(gone));
    // The setting is changed before each of the two web Echoverses, once to https and once to
    // http, so that rows of both kinds must outlive the import though no local file belongs to
    // them.
    CoreImp::Get().GetConfiguration()->GetConfiguration().GetSection(L"appSettings")->Set(
        L"SkinDownloadUrl", L"https://127.0.0.1:9/skins/");
    API::MetaMap https;
    https[API::SKIN_UUID] = L"u-https";
    https[API::SKIN_AUTHOR] = L"ann";
    skins->AddSkinFromMetadata(https);
    CoreImp::Get().GetConfiguration()->GetConfiguration().GetSection(L"appSettings")->Set(
        L"SkinDownloadUrl", L"http://127.0.0.1:9/skins/");
    API::MetaMap http;
    http[API::SKIN_UUID] = L"u-http";
    http[API::SKIN_AUTHOR] = L"ann";
    skins->AddSkinFromMetadata(http);

    // What the import passes over is told, each file with its reason.
    static std::vector<std::wstring> errors;
    // The list is static so that the sink can reach it without a capture. It therefore outlives
    // the test and has to be emptied in case the test runs again in the same process.
    errors.clear();
    const Helpers::CoreLog::Sink before = Helpers::CoreLog::SetSink([](int level, const std::wstring& text) {
        if (level == Helpers::CoreLog::Error)
            errors.push_back(text);
    });
    skins->ImportSkins();
    // The earlier sink goes back before the checks, so only what the import logs is collected.
    Helpers::CoreLog::SetSink(before);
    for (const std::wstring& path : good)
        EXPECT_NE(-1, SkinId(path)) << path;
    for (const auto& [name, bytes] : damaged) {
        EXPECT_EQ(-1, SkinId(Skins(name))) << name;
        // A file that cannot be recorded is left in place byte for byte and reported in exactly
        // one error line.
        EXPECT_EQ(bytes, ReadWholeFile(SkinsFolder() / name)) << "kept: " << name;
        const std::wstring told = Skins(name) + L" is not recorded: ";
        EXPECT_EQ(1, std::count_if(errors.begin(), errors.end(),
                                   [&](const std::wstring& line) { return line.find(told) != std::wstring::npos; }))
            << name;
    }
    EXPECT_EQ(-1, SkinId(gone));
    // The test never sets SKIN_LOCATION itself: AddSkinFromMetadata puts the location into the map
    // it is given.
    EXPECT_NE(-1, SkinId(https[API::SKIN_LOCATION]));
    EXPECT_NE(-1, SkinId(http[API::SKIN_LOCATION]));
    // Five numbered packages, LOUD.SNS and the two web Echoverses make 8.
    EXPECT_EQ(8, CountSkinRows()) << "no hidden file, no other extension, no subfolder";
    // The status text is set once and cleared at the end. The list holds message boxes too, so
    // this also shows that the damaged files raised none.
    EXPECT_EQ((std::vector<std::wstring>{L"status:Importing Echoverses", L"status:"}), status.entries);
}

TEST_F(SkinManagerTest, AuthorRewriteKeepsEveryOtherEntryAndTheRow)
{
    login.user = L"bea";
    // The strings with zero bytes are given their lengths, since they would otherwise end at the
    // first zero.
    std::wstring path = MakePackage("shared.sns", {{L"manifest.xml", ManifestText{L"Shared", L"u-shared"}.Xml()},
                                                  {L"motion/listrotate.htbin", std::string("\x02\0\0\0\0\0\x80\x3f\0\0\0\x40", 12)},
                                                  {L"thumbnail.jpg", std::string(70000, '\x42')},
                                                  {L"visual/a/b.png", std::string("\0\x01\x02", 3)}});
    // The referrer, the shared mark and the pairing are set before the rewrite so that their
    // survival can be checked after it.
    skins->AddSkin(path, L"http://127.0.0.1:9/page");
    skins->SetSkinShared(path, 1);
    const int id = SkinId(path);
    const int entry = AddPairedEntry(id);
    const std::vector<PackageEntry> before = ReadPackage(path);
    // The user's backup, under the name people give one: it stays as it is.
    const std::string backup = sonvia::PathBytes(path) + ".bkp";
    WriteWholeFile(backup, "the user's backup");
    // Used after a rewrite that succeeds and after one that fails: a working copy left behind
    // under any other ending shows in both cases.
    const auto onlyPackagesAndTheBackup = [&] {
        for (const fs::directory_entry& file : fs::directory_iterator(SkinsFolder())) {
            const std::string name = file.path().filename().string();
            // The length is tested first because with fewer than four characters the subtraction
            // would wrap round and substr would throw.
            EXPECT_TRUE(name == "shared.sns.bkp" || (name.size() > 4 && name.substr(name.size() - 4) == ".sns")) << name;
        }
        EXPECT_EQ("the user's backup", ReadWholeFile(backup));
    };

    skins->SetAuthorToCurrentUser(path);
    const std::vector<PackageEntry> after = ReadPackage(path);
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(before[i].name, after[i].name);
        // The manifest is the one entry whose data may change. Its name is still compared, so
        // every entry must keep its place in the package.
        if (before[i].name != L"manifest.xml") {
            EXPECT_EQ(before[i].data, after[i].data) << before[i].name;
        }
    }
    std::unique_ptr<IO::SkinManifest> manifest = skins->ReadPackageManifest(path);
    ASSERT_NE(nullptr, manifest);
    EXPECT_EQ(L"bea", manifest->properties[L"author"]);
    EXPECT_EQ(L"Shared", manifest->properties[L"name"]);
    onlyPackagesAndTheBackup();
    // The same id shows that the row was updated and not removed and added again, which would have
    // cut the song entry's pairing.
    EXPECT_EQ(id, SkinId(path));
    EXPECT_EQ(id, EntrySkinId(entry));
    EXPECT_EQ("bea", SkinColumn(path, "AUTHOR"));
    {
        // The library is asked directly here, which takes an open session; the braces end it
        // before the next rewrite.
        Services::LibrarySession session(TheLibrary());
        EXPECT_TRUE(TheLibrary().IsSkinShared(path));
        EXPECT_EQ(L"http://127.0.0.1:9/page", TheLibrary().GetSkinReferrer(path));
    }

    // An entry no handler takes: the package stays as it was, no copy is left.
    std::wstring odd = MakePackage("odd.sns", {{L"manifest.xml", ManifestText{L"Odd", L"u-odd"}.Xml()},
                                              {L"extra/file.bin", "x"}});
    const std::string oddBytes = ReadWholeFile(Helpers::ToUtf8(odd));
    // The handler is looked up by the part of the entry's name before the slash, here "extra", and
    // the error names it.
    EXPECT_EQ(L"The handler extra does not exist", SkinErrorText([&] { skins->SetAuthorToCurrentUser(odd); }));
    EXPECT_EQ(oddBytes, ReadWholeFile(Helpers::ToUtf8(odd)));
    onlyPackagesAndTheBackup();
}

TEST_F(SkinManagerTest, RemovingAndFindingLocalPackages)
{
    SkinEventLog events(*skins);
    std::wstring path = MakeSkin("gone.sns", ManifestText{L"Gone", L"u-gone"});
    skins->AddSkin(path, L"");
    const int entry = AddPairedEntry(SkinId(path));
    // Local packages are looked up by file name without the extension.
    EXPECT_EQ(path, skins->FindLocalSkin(L"gone"));

    skins->RemoveSkin(path);
    EXPECT_FALSE(fs::exists(sonvia::PathBytes(path)));
    EXPECT_EQ(-1, SkinId(path));
    // 0 and not -1: the playlist entry itself stays and only its Echoverse is taken from it.
    EXPECT_EQ(0, EntrySkinId(entry));
    // Removing a path that was never recorded is still announced, with an empty name, while the
    // empty path announces nothing. Three calls therefore give two events.
    skins->RemoveSkin(Skins("unknown.sns"));
    skins->RemoveSkin(L"");
    EXPECT_EQ((std::vector<std::wstring>{L"Removed:Gone|" + path + L"|-", L"Removed:|" + Skins("unknown.sns") + L"|-"}),
              events.Of(L"Removed"));

    MakeSkin("kept.sns");
    fs::create_directories(SkinsFolder() / "sub");
    MakeSkin("sub/inner.sns");
    // The package sub/inner.sns does exist, so the empty answer shows that names with a folder
    // part are turned down and not merely missing. The plain name "kept" is found right after.
    for (const wchar_t* name : {L"", L"gone", L"..", L"../skins/kept", L"sub/inner", L"kept/"})
        EXPECT_EQ(L"", skins->FindLocalSkin(name)) << name;
    EXPECT_EQ(Skins("kept.sns"), skins->FindLocalSkin(L"kept"));
}

}  // namespace
}  // namespace Sonvia::Testing

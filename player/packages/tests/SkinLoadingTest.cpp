// Loading an Echoverse package: what becomes current, what the library
// records, what is refused, downloaded, reported and removed.
#include "FileSystemPath.h"
#include "SkinManagerTestSupport.h"

#include "Library.h"
#include "LibrarySession.h"
#include "PackageKeys.h"
#include "SkinEventArgs.h"
#include "ZipContainer.h"
#include "engine/Engine.h"

#include "SyncManager.h"
#include "core/CoreImp.h"
#include "events/EventDelivery.h"
#include "events/QueuedEventMarshaller.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/PathManager.h"
#include "settings/PropertyCollection.h"

#include "SonviaAPI.h"

#include <wx/stream.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <thread>

namespace fs = std::filesystem;

namespace Sonvia::Testing {
namespace {

int RotationSamples()
{
    // Stays -1 if the call writes no count, which no expected size equals.
    int count = -1;
    SNV_GetListenerRotationDataSize(&count);
    return count;
}

// The current Echoverse as one text.
std::wstring Current(Services::SkinManager& skins)
{
    // With nothing current this gives "||"; the manifest is dereferenced without a check, so it
    // has to exist even then.
    return skins.GetCurrentName() + L"|" + skins.GetCurrentLocation() + L"|" +
           skins.GetCurrentManifest()->properties[L"uuid"];
}

// Follows one package through a first and a second load, then the variations: a scene template, a
// live stream, creation mode and clearing. The steps build on each other, as the row count stays
// at the one row made first until the live package is loaded.
TEST_F(SkinManagerTest, ALoadMakesThePackageCurrentAndRecordsItOnce)
{
    SkinEventLog events(*skins);
    Services::Engine& engine = *CoreImp::Get().GetEngine();
    std::wstring path = MakeSkin("room.sns", ManifestText{L"Room", L"u-room", "1.0.8.6", 3, 1, {}});
    // The first flag has the ChangesCheck subscribers asked before anything else happens; the
    // second lets a live stream named in the manifest play.
    ASSERT_TRUE(skins->LoadSkin(path, true, true));

    EXPECT_EQ(L"Room|" + path + L"|u-room", Current(*skins));
    // An entry reads event:name|path|manifest, with "-" for no manifest. PreLoad carries the path
    // but no name yet; Loaded carries both.
    EXPECT_EQ((std::vector<std::wstring>{L"ChangesCheck:||-", L"PreLoad:|" + path + L"|-",
                                         L"Loaded:Room|" + path + L"|manifest"}),
              events.Entries());
    EXPECT_EQ(3, engine.GetRoomEnvironment());
    EXPECT_EQ(1, engine.GetRoomIntensity());
    EXPECT_EQ("Room", SkinColumn(path, "NAME"));
    EXPECT_EQ("u-room", SkinColumn(path, "UUID"));
    EXPECT_EQ(thumbnailHandler->bytes, SkinColumn(path, "THUMBNAIL"));
    // One read serves the library's row, and the matching delete shows that its buffer was given
    // back.
    EXPECT_EQ(1, thumbnailHandler->reads);
    EXPECT_EQ(1, thumbnailHandler->deleted) << "the thumbnail read while loading is not kept";
    EXPECT_TRUE(host.played.empty()) << "no live stream in this manifest";

    ASSERT_TRUE(skins->LoadSkin(path, false, false));
    EXPECT_EQ(1, CountSkinRows()) << "a second load finds the row";

    // The scene template becomes current without a row.
    std::wstring scene = MakeSkin(Helpers::ToUtf8(Services::SkinManager::SceneTemplateFile),
                                  ManifestText{L"New", L"u-new", "1.0.8.6", 1, 2, {}});
    ASSERT_TRUE(skins->LoadSkin(scene, false, false));
    EXPECT_EQ(L"New|" + scene + L"|u-new", Current(*skins));
    EXPECT_EQ(1, CountSkinRows());

    // The live stream (the first http or ftp song) plays with its package.
    std::wstring live = MakeSkin("live.sns", ManifestText{L"Live", L"u-live", "1.0.8.6", 1, 2,
                                                          {L"/music/a.mp3", L"http://127.0.0.1:9/live", L"ftp://x/b"}});
    ASSERT_TRUE(skins->LoadSkin(live, false, true));
    EXPECT_EQ((std::vector<std::wstring>{L"http://127.0.0.1:9/live|" + live + L"|"}), host.played);
    // Without the flag the same package loads silently, so the count of songs played stays 1.
    ASSERT_TRUE(skins->LoadSkin(live, false, false));
    EXPECT_EQ(1u, host.played.size());

    // Creation mode ends with a load.
    skins->BeginCreate(true);
    ASSERT_TRUE(skins->LoadSkin(path, false, false));
    EXPECT_FALSE(skins->IsCreating());
    EXPECT_EQ(1u, events.Of(L"CreationEnded").size());

    skins->ClearSkin();
    EXPECT_EQ(L"||", Current(*skins));
    EXPECT_EQ(L"Cleared:||-", events.Entries().back());
}

// The current Echoverse, written as one text, is compared after every refusal. The later parts
// cover a version at the edge, a load inside a load and a veto.
TEST_F(SkinManagerTest, RefusedAndFailedLoadsLeaveTheCurrentEchoverse)
{
    FailingHandler broken;
    // Registered by address, so it has to be unregistered before this local goes. Its name is also
    // the folder it answers for: "broken/x.bin" gets as far as the handler, while "extra/file.bin"
    // has none and is refused as foreign.
    skins->RegisterHandler(L"broken", &broken);
    std::wstring first = MakeSkin("first.sns", ManifestText{L"First", L"u-first"});
    ASSERT_TRUE(skins->LoadSkin(first, false, false));
    const std::wstring before = Current(*skins);

    // A package this program cannot read is refused before any handler
    // reads, told with the file and why and set aside; a handler that fails
    // on a whole package is told, and the file stays. Nothing is thrown:
    // nobody waits for a load. "{}" stands for the package's path.
    struct Case {
        const char* what;
        std::vector<PackageEntry> entries;
        const wchar_t* told;
        bool setAside;
    };
    ManifestText newer{L"Newer", L"u-newer"};
    newer.version = "2.0.0.0";
    const Case cases[] = {
        {"newer", {{L"manifest.xml", newer.Xml()}},
         L"Error loading Echoverse: {} cannot be read (its format (2.0.0.0) is newer than this program reads).\n"
         L"The file was kept as {}.bad.",
         true},
        {"extra",
         {{L"manifest.xml", ManifestText{L"Extra", L"u-extra"}.Xml()}, {L"extra/file.bin", "x"}},
         L"Error loading Echoverse: {} cannot be read (it holds \"extra/file.bin\", which is no part of an "
         L"Echoverse).\nThe file was kept as {}.bad.",
         true},
        {"broken",
         {{L"manifest.xml", ManifestText{L"Broken", L"u-broken"}.Xml()}, {L"broken/x.bin", "x"}},
         L"Error loading Echoverse: {} cannot be read (damaged entry).\nThe file was left as it is.", false},
    };
    StatusLog status;
    for (const Case& c : cases) {
        std::wstring path = MakePackage(std::string(c.what) + ".sns", c.entries);
        // Takes the text by value and replaces each "{}" in turn. The search starts over from the
        // front every time, so it ends only because the path itself holds no "{}".
        const auto withPath = [&path](std::wstring text) {
            for (size_t at = text.find(L"{}"); at != std::wstring::npos; at = text.find(L"{}"))
                text.replace(at, 2, path);
            return text;
        };
        status.entries.clear();
        // "(none)" is the answer when the call threw nothing; the inner check makes sure that the
        // load still reported failure.
        EXPECT_EQ(L"(none)", SkinErrorText([&] { EXPECT_FALSE(skins->LoadSkin(path, false, false)); })) << c.what;
        EXPECT_EQ(std::vector<std::wstring>{withPath(c.told)}, status.Messages()) << c.what;
        EXPECT_EQ(before, Current(*skins)) << c.what;
        EXPECT_EQ(-1, SkinId(path)) << c.what;
        // For "newer" this looks for newer.sns.bad, for "broken" for broken.sns itself.
        EXPECT_TRUE(fs::exists(sonvia::PathBytes(path) + (c.setAside ? ".bad" : "")))
            << "nothing is deleted for " << c.what;
        // A failed load that left its running mark set would have this one refused as nested.
        std::wstring again = first;
        EXPECT_TRUE(skins->LoadSkin(again, false, false)) << "a failed load leaves none running: " << c.what;
    }
    // Compared as counts, since a read that failed halfway must be ended just as one that
    // succeeded.
    EXPECT_EQ(broken.begun, broken.ended) << "every read begun was ended";
    skins->UnregisterHandler(L"broken");

    // 1.9.9.9 is of this format's family.
    ManifestText older{L"Older", L"u-older"};
    older.version = "1.9.9.9";
    std::wstring path = MakePackage("older.sns", {{L"manifest.xml", older.Xml()}});
    EXPECT_TRUE(skins->LoadSkin(path, false, false));
    EXPECT_EQ(L"Older", skins->GetCurrentName());

    // A load asked for while one runs (from a PreLoad subscriber) is refused.
    SkinEventLog events(*skins);
    // Collects the answer of each nested call. A single false shows both that the inner load was
    // refused and that PreLoad came once.
    std::vector<bool> nested;
    events.reactions[L"PreLoad"] = [&](Services::SkinEventArgs&) {
        std::wstring other = path;
        nested.push_back(skins->LoadSkin(other, false, false));
    };
    // The outer load is not disturbed by the refusal inside it and finishes with its own package.
    ASSERT_TRUE(skins->LoadSkin(first, false, false));
    EXPECT_EQ(std::vector<bool>{false}, nested);
    EXPECT_EQ(L"First", skins->GetCurrentName());
    // Taken out before the next part, so that no later PreLoad starts a nested load.
    events.reactions.clear();

    // A vetoed changes check: nothing fired, nothing loaded.
    events.Clear();
    // A subscriber vetoes by setting Flag. The check comes before PreLoad, so the log then holds
    // this one event.
    events.reactions[L"ChangesCheck"] = [](Services::SkinEventArgs& args) { args.Flag = 1; };
    std::wstring vetoed = path;
    EXPECT_FALSE(skins->LoadSkin(vetoed, true, false));
    EXPECT_EQ(std::vector<std::wstring>{L"ChangesCheck:||-"}, events.Entries());
    EXPECT_EQ(L"First", skins->GetCurrentName());
}

// Where the file lies decides what happens to it: in the skins folder it is renamed to .bad,
// elsewhere it stays untouched. The library's row goes in both cases, and the current Echoverse
// stays.
TEST_F(SkinManagerTest, DamagedPackagesAreReportedAndKeptAsideNeverDeleted)
{
    SkinEventLog events(*skins);
    StatusLog status;
    std::wstring good = MakeSkin("good.sns", ManifestText{L"Good", L"u-good"});
    ASSERT_TRUE(skins->LoadSkin(good, false, false));
    const std::wstring before = Current(*skins);
    // Kept in memory, since every case starts from whole bytes and the file is not needed again.
    const std::string goodBytes = ReadWholeFile(Helpers::ToUtf8(good));

    std::string wrongKey;
    {
        const std::wstring other = Skins("other-key.tmp");
        // Sixty-four hexadecimal digits make a well-formed key, just not the one the program uses,
        // so the container is whole and still cannot be opened with the program's key.
        IO::ZipContainer container(IO::PackageKeys::FromSettings([](const std::wstring& key) {
            return key == L"PackageKeyConstant" ? std::wstring(64, L'7') : std::wstring();
        }));
        container.Create(other);
        // Eleven is the length of the text without its closing zero.
        container.PutNextEntry(L"manifest.xml")->Write("<manifest/>", 11);
        container.Save();
        // Read after Save, which completes the file, and before the file is removed.
        wrongKey = ReadWholeFile(Helpers::ToUtf8(other));
        fs::remove(sonvia::PathBytes(other));
    }
    struct Case {
        const char* name;
        std::string bytes;
        std::wstring why;
    };
    const std::wstring noArchive = L"it holds no archive that can be read (damaged, or made with another key)";
    const Case cases[] = {
        {"truncated", goodBytes.substr(0, goodBytes.size() / 2), noArchive},
        {"truncated-on-a-block", goodBytes.substr(0, 4 + 16 + 32), noArchive},
        {"wrong-key", wrongKey, noArchive},
        {"garbage", std::string(300, '\x5a'), L"its first bytes are not those of a package"},
        {"empty", std::string(), L"it is empty"},
    };
    for (const Case& c : cases) {
        // A row that names it, as after an earlier good load.
        std::wstring path = Skins(std::string(c.name) + ".sns");
        // The order matters: AddSkin reads the name "Good" from whole bytes, and the damage is
        // written afterwards. With the damaged bytes first there would be no name to record.
        WriteWholeFile(Helpers::ToUtf8(path), goodBytes);
        skins->AddSkin(path, L"");
        WriteWholeFile(Helpers::ToUtf8(path), c.bytes);
        // Both logs are emptied after the row was added, so they hold what the load itself did.
        status.entries.clear();
        events.Clear();

        EXPECT_FALSE(skins->LoadSkin(path, false, false)) << c.name;
        // The name in the message can come only from the row, as the damaged file no longer tells
        // it.
        EXPECT_EQ(std::vector<std::wstring>{L"Error loading Echoverse: \"Good\" (" + path + L") cannot be read (" +
                                            c.why + L").\nThe file was kept as " + path + L".bad."},
                  status.Messages())
            << c.name;
        EXPECT_FALSE(fs::exists(sonvia::PathBytes(path))) << "the program's own copy leaves the folder: " << c.name;
        // Compared byte for byte: the file is moved aside, not rewritten or emptied.
        EXPECT_EQ(c.bytes, ReadWholeFile(Helpers::ToUtf8(path) + ".bad")) << "and is kept aside: " << c.name;
        EXPECT_EQ(-1, SkinId(path)) << c.name;
        EXPECT_EQ(std::vector<std::wstring>{L"Removed:Good|" + path + L"|-"}, events.Of(L"Removed")) << c.name;
        EXPECT_EQ(before, Current(*skins)) << c.name;
    }

    // One the library has no row for is told by its file.
    std::wstring unnamed = Skins("unnamed.sns");
    WriteWholeFile(Helpers::ToUtf8(unnamed), "damaged");
    status.entries.clear();
    EXPECT_FALSE(skins->LoadSkin(unnamed, false, false));
    EXPECT_EQ(std::vector<std::wstring>{L"Error loading Echoverse: " + unnamed +
                                        L" cannot be read (its first bytes are not those of a package).\n"
                                        L"The file was kept as " + unnamed + L".bad."},
              status.Messages());
    EXPECT_EQ("damaged", ReadWholeFile(Helpers::ToUtf8(unnamed) + ".bad"));

    // A package elsewhere is the user's: only its row goes.
    const fs::path elsewhere = home.Root() / "downloads" / "theirs.sns";
    fs::create_directories(elsewhere.parent_path());
    WriteWholeFile(elsewhere, goodBytes);
    skins->AddSkin(sonvia::FromPath(elsewhere), L"");
    WriteWholeFile(elsewhere, "not a package");
    status.entries.clear();
    std::wstring outside = sonvia::FromPath(elsewhere);
    EXPECT_FALSE(skins->LoadSkin(outside, false, false));
    EXPECT_EQ(std::vector<std::wstring>{L"Error loading Echoverse: \"Good\" (" + outside +
                                        L") cannot be read (its first bytes are not those of a package).\n"
                                        L"The file was left where it is."},
              status.Messages());
    EXPECT_EQ("not a package", ReadWholeFile(elsewhere));
    EXPECT_EQ(-1, SkinId(outside));

    // A link in the skins folder to a file elsewhere: the link is set aside, the file stays.
    fs::create_symlink(elsewhere, SkinsFolder() / "link.sns");
    std::wstring link = Skins("link.sns");
    EXPECT_FALSE(skins->LoadSkin(link, false, false));
    // Asked with is_symlink, which looks at the link itself; exists() would follow it to the file
    // elsewhere.
    EXPECT_FALSE(fs::is_symlink(SkinsFolder() / "link.sns"));
    EXPECT_TRUE(fs::is_symlink(SkinsFolder() / "link.sns.bad"));
    EXPECT_EQ("not a package", ReadWholeFile(elsewhere));
    EXPECT_EQ(before, Current(*skins));
}

// A setting that cannot be parsed says nothing about the package, so unlike a damaged file the
// package keeps its place, its bytes and its row.
TEST_F(SkinManagerTest, PackageKeySettingsThatCannotBeParsedTouchNoPackage)
{
    StatusLog status;
    std::wstring good = MakeSkin("kept.sns", ManifestText{L"Kept", L"u-kept"});
    // A good load first, so that there is a row whose id can be compared later.
    ASSERT_TRUE(skins->LoadSkin(good, false, false));
    const std::string bytes = ReadWholeFile(Helpers::ToUtf8(good));
    const int id = SkinId(good);
    // Points into the running configuration: a value set here is what the next load reads, with no
    // restart between.
    PropertyMap* settings = CoreImp::Get().GetConfiguration()->GetConfiguration().GetSection(L"appSettings");
    // Kept to be put back after the loop; with a value that cannot be parsed in place no package
    // could be loaded.
    const std::wstring constant = settings->Get(L"PackageKeyConstant");

    // The first value has valid digits but is one short of 64; the second has the right length but
    // "g" is no hexadecimal digit. Each breaks one half of the rule.
    for (const std::wstring& value : {std::wstring(63, L'a'), std::wstring(64, L'g')}) {
        settings->Set(L"PackageKeyConstant", value);
        status.entries.clear();
        std::wstring path = good;
        EXPECT_FALSE(skins->LoadSkin(path, false, false));
        EXPECT_EQ(std::vector<std::wstring>{L"Error loading Echoverse: The setting \"PackageKeyConstant\" must be "
                                            L"64 hexadecimal digits."},
                  status.Messages());
        EXPECT_EQ(bytes, ReadWholeFile(Helpers::ToUtf8(good)));
        EXPECT_FALSE(fs::exists(sonvia::PathBytes(good) + ".bad"));
        // The same id, not just some row: the row was not removed and added again.
        EXPECT_EQ(id, SkinId(good));
    }
    settings->Set(L"PackageKeyConstant", constant);
    std::wstring again = good;
    // The same file loads once the setting is back, which shows that the fault was never in the
    // package.
    EXPECT_TRUE(skins->LoadSkin(again, false, false));
}

// Covers entry names that would lead out of the visual folder, then a thumbnail above the limit
// and a package without a manifest, neither of which gets a row.
TEST_F(SkinManagerTest, HostileEntriesStayInsideTheirFolders)
{
    const fs::path visual = sonvia::ToPath(CoreImp::Get().GetPathManager()->GetVisualFolder());
    const std::vector<PackageEntry> fine = {{L"manifest.xml", ManifestText{L"Hostile", L"u-hostile"}.Xml()},
                                            {L"visual/ok/picture.png", "png"},
                                            {L"thumbnail.jpg", "\xff\xd8 not a picture"}};
    // Refused whole, before anything of it is written.
    for (const auto& [entry, why] : std::vector<std::pair<std::wstring, std::wstring>>{
             {L"visual/../../escaped.txt",
              L"its entry \"visual/../../escaped.txt\" names no place inside the visual folder"},
             {L"visual//abs.txt", L"its entry \"visual//abs.txt\" names no place inside the visual folder"}}) {
        std::vector<PackageEntry> entries = fine;
        // Placed second, after the manifest, with the harmless picture behind it. That the picture
        // is missing later shows that the whole package was refused, not one entry skipped.
        entries.insert(entries.begin() + 1, {entry, "x"});
        std::wstring path = MakePackage("hostile.sns", entries);
        // Gives the reason without loading anything, so the file is still in its place for the
        // load below.
        EXPECT_EQ(why, skins->CheckPackage(path));
        StatusLog status;
        EXPECT_FALSE(skins->LoadSkin(path, false, false));
        EXPECT_EQ(1u, status.Messages().size());
        EXPECT_NE(L"Hostile", skins->GetCurrentName());
        EXPECT_FALSE(fs::exists(visual / "ok" / "picture.png")) << "nothing of it is written";
        // The places the two names would reach: one and two folders above the visual folder, and
        // the root.
        for (const fs::path& outside : {visual.parent_path() / "escaped.txt",
                                        visual.parent_path().parent_path() / "escaped.txt", fs::path("/abs.txt")})
            EXPECT_FALSE(fs::exists(outside)) << outside;
        // The next round uses the same file name, and so the same name with .bad.
        fs::remove(sonvia::PathBytes(path) + ".bad");
    }
    // Without them it loads, a thumbnail that is no picture and all.
    std::wstring path = MakePackage("hostile.sns", fine);
    ASSERT_TRUE(skins->LoadSkin(path, false, false));
    EXPECT_EQ(L"Hostile", skins->GetCurrentName());
    EXPECT_EQ("png", ReadWholeFile(visual / "ok" / "picture.png"));

    // A thumbnail above the limit: the package is not whole and not recorded.
    std::string huge(Services::SkinManager::MaxThumbnailBytes + 1, '\0');
    // Random bytes hardly compress, so the entry is large inside the package as well. The fixed
    // seed gives the same bytes in every run.
    std::mt19937 random(5);
    for (char& c : huge)
        c = static_cast<char>(random());
    std::wstring big = MakePackage("big.sns", {{L"manifest.xml", ManifestText{L"Big", L"u-big"}.Xml()},
                                               {L"thumbnail.jpg", huge}});
    skins->AddSkin(big, L"");
    EXPECT_EQ(-1, SkinId(big));
    EXPECT_EQ(L"its entry \"thumbnail.jpg\" is larger than 8 MB", skins->CheckPackage(big));

    // A package without a manifest names nothing to record.
    std::wstring bare = MakePackage("bare.sns", {{L"thumbnail.jpg", "x"}});
    {
        // The library is called directly here, inside a session that ends with this block.
        Services::LibrarySession session(TheLibrary());
        EXPECT_EQ(-1, TheLibrary().AddSkin(bare, L""));
    }
    EXPECT_EQ(nullptr, skins->ReadPackageManifest(bare));
}

// A successful download swaps the address for a local file in three places: the caller's path, the
// library's row and the entry paired with it. The two failures after it differ in what becomes of
// the row.
TEST_F(SkinManagerTest, AWebEchoverseIsDownloadedAndItsEntriesFollowTheCopy)
{
    SkinEventLog events(*skins);
    StatusLog status;

    // The row a web playlist made for the package's address ("SkinDownloadUrl"
    // + author + uuid), and an entry paired with it.
    API::MetaMap record;
    record[API::SKIN_UUID] = L"u-web";
    record[API::SKIN_AUTHOR] = L"ann";
    record[API::SKIN_NAME] = L"Web";
    // Also fills in the record's location, built from author and uuid, which is compared with the
    // server's address two lines below.
    const int webId = skins->AddSkinFromMetadata(record);
    const std::wstring address = Helpers::FromUtf8(service.url("/data/ann/u-web.sns"));
    ASSERT_EQ(address, record[API::SKIN_LOCATION]);
    EXPECT_EQ(std::vector<std::wstring>{L"Added:Web|" + address + L"|manifest"}, events.Of(L"Added"));
    // Paired with the row of the address; that row is about to vanish, so the entry must be moved
    // or it would point at nothing.
    const int entry = AddPairedEntry(webId);

    Serve("/data/ann/u-web.sns", MakeSkin("made.sns", ManifestText{L"Web", L"u-web"}));
    // A copy, because the load writes the local path into it while the address is still needed for
    // the checks.
    std::wstring path = address;
    ASSERT_TRUE(skins->LoadSkin(path, false, false));

    EXPECT_EQ(Skins("u-web.sns"), path) << "the local copy replaces the address";
    EXPECT_EQ(path, skins->GetCurrentLocation());
    EXPECT_EQ(std::vector<std::wstring>{address + L"|"}, host.downloads);
    // The address has no row any more and the copy has one of its own, to which the entry now
    // points.
    EXPECT_EQ(-1, SkinId(address));
    EXPECT_EQ(SkinId(path), EntrySkinId(entry)) << "the entry follows the downloaded copy";
    EXPECT_EQ(std::vector<std::wstring>{L"Removed:Web|" + address + L"|-"}, events.Of(L"Removed"));
    ASSERT_FALSE(status.entries.empty());
    EXPECT_EQ(L"status:Downloading Echoverse: Web", status.entries.front());
    // An empty status comes last, which takes the download's text off the display.
    EXPECT_EQ(L"status:", status.entries.back());

    // Gone from the server, or not to be had: told with the address and why;
    // the song asked for with it goes on without an Echoverse, and an address
    // gone from the server loses its row.
    service.addStatus("/data/ann/gone.sns", 404);
    // A transfer that breaks off does not show that the package is gone, so its row stays; a 404
    // does, and that row is removed.
    service.addCutOff("/data/ann/cut.sns", std::string(100, 'x'), 5000);
    struct Case {
        const wchar_t* uuid;
        std::wstring why;
        bool gone;
    };
    for (const Case& c : {Case{L"gone", L"the server answered with an error (HTTP 404)", true},
                          Case{L"cut", L"the transfer broke off before its end", false}}) {
        SCOPED_TRACE(Helpers::ToUtf8(c.uuid));
        API::MetaMap row;
        row[API::SKIN_UUID] = c.uuid;
        row[API::SKIN_AUTHOR] = L"ann";
        row[API::SKIN_NAME] = c.uuid;
        ASSERT_NE(-1, skins->AddSkinFromMetadata(row));
        const std::wstring address = row[API::SKIN_LOCATION];
        status.entries.clear();
        std::wstring gone = address;
        EXPECT_EQ(L"(none)", SkinErrorText([&] { EXPECT_FALSE(skins->LoadSkin(gone, false, false)); }));
        // Unlike a damaged local package, a fetch that failed leaves no Echoverse current.
        EXPECT_EQ(L"", skins->GetCurrentLocation());
        EXPECT_EQ(std::vector<std::wstring>{L"The Echoverse \"" + address + L"\" could not be fetched: " + c.why +
                                            (c.gone ? L".\nIt was removed from the library." : L".")},
                  status.Messages());
        // Compares two truths: the row is missing exactly when the server said the package is
        // gone.
        EXPECT_EQ(c.gone, SkinId(address) == -1);
        EXPECT_EQ(1, std::count(status.entries.begin(), status.entries.end(), L"status:"))
            << "the download's status is cleared";
        // Loads the local copy from the first part, so that the next round again starts with a
        // current Echoverse that its failure must clear.
        std::wstring again = path;
        EXPECT_TRUE(skins->LoadSkin(again, false, false));
    }
}

// A package that comes in after something else was asked of the Echoverses
// or the player does not load over it; it waits in the skins folder.
TEST_F(SkinManagerTest, ALateWebEchoverseDoesNotLoadOverWhatWasAskedForAfterIt)
{
    // Holds finished work back until RunPending is called on this thread. That leaves a gap
    // between the request and its completion in which the test can ask for something else.
    Helpers::QueuedEventMarshaller marshaller;
    EventDelivery::SetMarshaller(&marshaller);
    StatusLog status;
    auto* sync = CoreImp::Get().GetSyncManager<Services::SyncManager>();
    Services::PlaylistManager* playlists = CoreImp::Get().GetPlaylistManager();
    const std::wstring mine = MakeSkin("mine.sns", ManifestText{L"Mine", L"u-mine"});
    const fs::path song = home.Root() / "song.wav";
    WriteWav(song, 2, 0.5);
    // Made outside the skins folder, so a file found there under the served name can only have
    // come by the download.
    const std::wstring package = MakeSkin((home.Root() / "late.sns").string(), ManifestText{L"Late", L"u-late"});

    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        bool loads;
    };
    const Case cases[] = {
        {"nothing", [] {}, true},
        {"another Echoverse", [&] { std::wstring path = mine; skins->LoadSkin(path, false, false); }, false},
        {"no Echoverse", [&] { skins->ClearSkin(); }, false},
        {"a song", [&] { playlists->PlayFile(sonvia::FromPath(song), nullptr, nullptr); }, false},
        {"a stop", [&] { playlists->Stop(); }, false},
    };
    // Two ways of asking times five cases give late1.sns to late10.sns. Each round has an address
    // and a file of its own, so no earlier copy can pass for this round's.
    int served = 0;
    for (const bool command : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(command ? "ev load, " : "a web Echoverse loaded, ") + c.what);
            const std::string name = "late" + std::to_string(++served) + ".sns";
            const std::wstring address = Serve("/data/" + name, package);
            if (command) {
                // The command answers through the same map: returnValue names the local file
                // before the download has ended.
                std::map<std::wstring, std::wstring> parameters{{L"baseUrl", address}, {L"stream", L"0"}};
                EXPECT_TRUE(skins->ExecuteCommand(L"load", parameters));
                EXPECT_EQ(Skins(name), parameters[L"returnValue"]) << "where it will be";
            } else {
                // False here means "not yet" and not "refused". In the test above the same kind of
                // call came back true with the package loaded.
                std::wstring path = address;
                EXPECT_FALSE(skins->LoadSkin(path, false, false)) << "not now";
            }
            // The fetch has to be running still, or what follows would not come in between.
            EXPECT_TRUE(sync->IsFetching());
            c.meanwhile();
            // A steady clock, so a change of the system's time neither shortens nor stretches the
            // wait.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            // Both are asked, because the load may start when the fetch has ended. The queue has
            // to be run in this loop, as nothing else on this thread delivers what waits in it.
            while ((sync->IsFetching() || skins->IsLoading()) && std::chrono::steady_clock::now() < until) {
                marshaller.RunPending();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            // Tells a wait that ran out of time from one that finished.
            ASSERT_FALSE(sync->IsFetching());
            ASSERT_FALSE(skins->IsLoading());
            EXPECT_TRUE(fs::is_regular_file(SkinsFolder() / name)) << "it is in the folder either way";
            // Holds both ways: after "nothing" the new file must be the current one, after the
            // other four it must not be.
            EXPECT_EQ(c.loads, skins->GetCurrentLocation() == Skins(name));
        }
    }
    playlists->Stop();
    // A package that came too late and was not loaded is no error, so nothing is told.
    EXPECT_TRUE(status.Messages().empty());
    // The marshaller is a local of this test, so it must be taken out before it is destroyed.
    EventDelivery::SetMarshaller(nullptr);
}

// First shows that a load clears motion put into the engine by hand, then that a song with another
// number of channels makes the current Echoverse load again.
TEST_F(SkinManagerTest, TheEngineServiceResetsMotionBeforeALoadAndReloadsForNewChannels)
{
    Services::Engine& engine = *CoreImp::Get().GetEngine();
    // No motion of its own: what the engine holds afterwards is what the reset left.
    std::wstring path = MakePackage("still.sns", {{L"manifest.xml", ManifestText{L"Still", L"u-still"}.Xml()}});
    ASSERT_TRUE(skins->LoadSkin(path, false, false));
    SkinEventLog events(*skins);

    const float rotation[] = {10.0f, 20.0f, 30.0f};
    // Given straight to the engine, past any package, so the load below has samples to clear that
    // its own package cannot bring back.
    engine.LoadListenerRotationData(rotation, 3);
    ASSERT_EQ(3, RotationSamples());
    ASSERT_TRUE(skins->LoadSkin(path, false, false));
    // The reset may leave a single sample, so at most one is allowed; the three from above would
    // fail this.
    EXPECT_LE(RotationSamples(), 1) << "the recorded rotation is gone";
    // The status is refreshed before it is asked for, so that the answer reflects the samples as
    // they are now.
    engine.RefreshMotionStatus();
    EXPECT_FALSE(engine.IsMotionDataPresent());

    // A mono song after the stereo default: the current Echoverse loads again.
    const fs::path mono = home.Root() / "mono.wav";
    WriteWav(mono, 1, 0.5);
    // Emptied so that the one Loaded event counted below can come only from the engine taking the
    // mono file; no LoadSkin is called here.
    events.Clear();
    engine.LoadFile(sonvia::FromPath(mono));
    EXPECT_EQ(1u, events.Of(L"Loaded").size());
    engine.Stop();
    engine.LoadFile(L"");
}

}  // namespace
}  // namespace Sonvia::Testing

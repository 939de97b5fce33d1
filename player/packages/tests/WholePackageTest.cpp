// An Echoverse package is whole or refused: packages damaged past their
// container (made here from a good one) are refused by the check and by the
// load for what is wrong with them, told once with the file or the address,
// and leave nothing behind; one whose room values are out of range loads
// with them brought into range.
#include "FileSystemPath.h"
#include "SkinManagerTestSupport.h"

#include "ArchiveBytes.h"
#include "Library.h"
#include "LibrarySession.h"
#include "ZipContainer.h"
#include "engine/Engine.h"

#include "core/CoreImp.h"
#include "helpers/Utf8Text.h"
#include "services/PathManager.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace Sonvia::Testing {
namespace {

using Entries = std::vector<std::pair<std::wstring, std::string>>;
namespace Damage = IO::Fuzz::ZipDamage;

class WholePackageTest : public SkinManagerTest {
protected:
    Entries Good(const std::string& manifest = ManifestText{L"Whole", L"u-whole", "1.0.8.6", 2, 3}.Xml()) const
    {
        return {{L"manifest.xml", manifest},
                {L"motion/listrotate.htbin", std::string("\2\0\0\0\0\0\0\0\0\0\x80\x3f", 12)},
                {L"motion/listtrans.xybin", std::string("\1\0\0\0\0\0\0\x3f\0\0\0\x3f", 12)},
                {L"thumbnail.jpg", thumbnailHandler->bytes},
                {L"visual/pic.png", std::string(600, 'p')}};
    }
    static Entries With(Entries entries, const std::wstring& name, const std::string& bytes)
    {
        for (auto& entry : entries)
            if (entry.first == name)
                entry.second = bytes;
        return entries;
    }
    // The archive enciphered into the named file.
    static std::wstring Write(const std::wstring& path, const std::string& archive)
    {
        WriteWholeFile(Helpers::ToUtf8(path), IO::Fuzz::EncipherArchive(archive));
        return path;
    }
    fs::path VisualFolder() const
    {
        return Helpers::ToUtf8(CoreImp::Get().GetPathManager()->GetVisualFolder());
    }
};

struct Damaged {
    const char* what;
    std::string archive;
    std::wstring why;  // what the check says, at its start
};

std::vector<Damaged> DamagedPackages(const Entries& good, const std::string& goodArchive)
{
    const auto with = [&good](const std::wstring& name, const std::string& bytes) {
        Entries entries = good;
        for (auto& entry : entries)
            if (entry.first == name)
                entry.second = bytes;
        return IO::Fuzz::MakeArchive(entries);
    };
    const auto edited = [&goodArchive](const std::function<bool(std::string&)>& edit) {
        std::string archive = goodArchive;
        EXPECT_TRUE(edit(archive));
        return archive;
    };
    const std::string manifest = good.front().second;
    std::string utf16 = "\xff\xfe";
    for (char c : manifest)
        utf16 += std::string{c, '\0'};
    ManifestText newer{L"Newer", L"u-newer"};
    newer.version = "2.0.0.0";
    const auto plus = [&good](const std::wstring& name, const std::string& bytes) {
        Entries entries = good;
        entries.push_back({name, bytes});
        return IO::Fuzz::MakeArchive(entries);
    };
    const std::wstring disagree = std::wstring(L" is damaged (") + IO::ZipContainer::HeaderDisagreesText + L")";
    return {
        {"not a manifest", with(L"manifest.xml", "this is no manifest at all"), L"its manifest is no XML document ("},
        {"wrong root", with(L"manifest.xml", "<skin version=\"1.0.8.6\"><name>W</name><uuid>u</uuid></skin>"),
         L"its manifest is no Echoverse manifest (its root is not <manifest>)"},
        {"cut manifest", with(L"manifest.xml", manifest.substr(0, manifest.size() - 20)),
         L"its manifest is no XML document ("},
        {"UTF-16 manifest", with(L"manifest.xml", utf16), L"its manifest "},
        {"manifest without a name", with(L"manifest.xml", ManifestText{L"", L"u-nameless"}.Xml()),
         L"its manifest names no Echoverse (it has no name or no uuid)"},
        {"manifest of 9 MB",
         with(L"manifest.xml", "<manifest version=\"1.0.8.6\"><name>" + std::string(9u << 20, 'n') + "</name></manifest>"),
         L"its manifest is larger than 8 MB"},
        {"manifest with a wrong CRC", edited([](std::string& a) { return Damage::SetCrc(a, "manifest.xml", 1); }),
         L"its manifest cannot be read whole"},
        {"newer format", with(L"manifest.xml", newer.Xml()), L"its format (2.0.0.0) is newer than this program reads"},
        {"motion that does not inflate",
         edited([](std::string& a) { return Damage::SpoilData(a, "motion/listrotate.htbin"); }),
         L"its entry \"motion/listrotate.htbin\" holds no whole motion (damaged or cut)"},
        {"short motion", with(L"motion/listrotate.htbin", std::string("\2\0\0\0\0\0\0\0", 8)),
         L"its entry \"motion/listrotate.htbin\" holds no whole motion (damaged or cut)"},
        {"motion with bytes to spare", with(L"motion/listtrans.xybin", std::string("\1\0\0\0\0\0\0\x3f\0\0\0\x3f\0", 13)),
         L"its entry \"motion/listtrans.xybin\" holds no whole motion (damaged or cut)"},
        {"damaged visual file", edited([](std::string& a) { return Damage::SetCrc(a, "visual/pic.png", 1); }),
         L"its entry \"visual/pic.png\" is damaged"},
        {"damaged thumbnail", edited([](std::string& a) { return Damage::SpoilData(a, "thumbnail.jpg"); }),
         L"its entry \"thumbnail.jpg\" is damaged"},
        {"damaged record in the list of entries",
         edited([](std::string& a) { return Damage::SpoilCentralRecord(a, "thumbnail.jpg"); }),
         L"the archive's list of entries is damaged"},
        {"entry over the size limit",
         edited([](std::string& a) {
             return Damage::SetStatedSize(a, "visual/pic.png", Services::SkinManager::MaxEntryBytes + 1);
         }),
         L"its entry \"visual/pic.png\" is larger than 256 MB"},
        {"thumbnail over its size limit",
         edited([](std::string& a) {
             return Damage::SetStatedSize(a, "thumbnail.jpg", Services::SkinManager::MaxThumbnailBytes + 1);
         }),
         L"its entry \"thumbnail.jpg\" is larger than 8 MB"},
        {"entry of no part", plus(L"extra/file.bin", "x"),
         L"it holds \"extra/file.bin\", which is no part of an Echoverse"},
        {"motion entry of no part", plus(L"motion/unknown.bin", std::string("\1\0\0\0\0\0\0\0", 8)),
         L"it holds \"motion/unknown.bin\", which is no part of an Echoverse"},
        {"source motion entry with more to its name",
         plus(L"motion/file0chan0trans.xybin.old", std::string("\1\0\0\0\0\0\0\0\0\0\0\0", 12)),
         L"it holds \"motion/file0chan0trans.xybin.old\", which is no part of an Echoverse"},
        {"a folder of the manifest", plus(L"manifest.xml/more", "x"),
         L"it holds \"manifest.xml/more\", which is no part of an Echoverse"},
        {"the motion folder as an entry", plus(L"motion", "x"),
         L"it holds \"motion\", which is no part of an Echoverse"},
        {"visual file that climbs out", plus(L"visual/../../escape.txt", "x"),
         L"its entry \"visual/../../escape.txt\" names no place inside the visual folder"},
        {"visual folder entry", plus(L"visual/sub/", ""),
         L"its entry \"visual/sub/\" names no place inside the visual folder"},
        {"visual file of the program's", plus(L"visual/SONVIA.html", "x"),
         L"its entry \"visual/SONVIA.html\" takes the name of a file of the program"},
        {"visual file where a folder is needed", plus(L"visual/pic.png/inner.png", "x"),
         L"its entry \"visual/pic.png/inner.png\" needs a folder where the package has a file"},
        {"time line that is no document", plus(L"visual/movies.xml", "<MovieKeys>"),
         L"its entry \"visual/movies.xml\" is no XML document ("},
        {"time line of another kind", plus(L"visual/movies.xml", "<movies/>"),
         L"its entry \"visual/movies.xml\" is no time line (it holds no <MovieKeys>)"},
        {"damaged scene text",
         [&plus] {
             std::string archive = plus(L"visual/scene.xml", "<scene/>");
             EXPECT_TRUE(Damage::SetCrc(archive, "visual/scene.xml", 1));
             return archive;
         }(),
         L"its entry \"visual/scene.xml\" cannot be read whole"},
        {"list of entries naming a motion entry otherwise",
         edited([](std::string& a) {
             const std::size_t central = Damage::CentralRecordOf(a, "motion/listtrans.xybin");
             if (central == std::string::npos)
                 return false;
             a[central + 46 + 10] = '\xef';
             return true;
         }),
         L"its entry \"motion/lis\u00eftrans.xybin\"" + disagree},
    };
}

TEST_F(WholePackageTest, DamagedPackagesAreRefusedWholeByTheCheckAndTheLoadAndLeaveNothing)
{
    const Entries good = Good();
    const std::string goodArchive = IO::Fuzz::MakeArchive(good);
    std::wstring first = Write(Skins("first.sns"), goodArchive);
    ASSERT_EQ(L"", skins->CheckPackage(first));
    ASSERT_TRUE(skins->LoadSkin(first, false, false));
    ASSERT_EQ(std::string(600, 'p'), ReadWholeFile(VisualFolder() / "pic.png"));
    Services::Engine& engine = *CoreImp::Get().GetEngine();
    ASSERT_EQ(2, engine.GetRoomEnvironment());
    ASSERT_EQ(3, engine.GetRoomIntensity());

    SkinEventLog events(*skins);
    StatusLog status;
    const std::vector<Damaged> damaged = DamagedPackages(good, goodArchive);
    // Each package refused goes aside under a name of its own: none replaces an earlier one.
    const auto keptAs = [this](std::size_t number) {
        return Helpers::ToUtf8(Skins("damaged.sns")) + (number == 0 ? ".bad" : ".bad." + std::to_string(number));
    };
    for (const Damaged& c : damaged) {
        SCOPED_TRACE(c.what);
        const std::size_t number = static_cast<std::size_t>(&c - damaged.data());
        const std::wstring path = Write(Skins("damaged.sns"), c.archive);
        const std::wstring why = skins->CheckPackage(path);
        EXPECT_EQ(0u, why.find(c.why)) << Helpers::ToUtf8(why);
        EXPECT_EQ(std::wstring::npos, why.find(skinsFolder)) << "names no local path";

        // Not recorded, as an import of the skins folder would.
        skins->AddSkin(path, L"");
        EXPECT_EQ(-1, SkinId(path));

        // The load refuses it before anything is read into the scene.
        WriteWholeFile(VisualFolder() / "kept.png", "kept");
        events.Clear();
        status.entries.clear();
        const int rows = CountSkinRows();
        std::wstring loading = path;
        EXPECT_FALSE(skins->LoadSkin(loading, false, false));
        EXPECT_EQ(std::vector<std::wstring>{L"Error loading Echoverse: " + path + L" cannot be read (" + why +
                                            L").\nThe file was kept as " + Helpers::FromUtf8(keptAs(number)) + L"."},
                  status.Messages());
        EXPECT_TRUE(events.Of(L"PreLoad").empty());
        EXPECT_TRUE(events.Of(L"Loaded").empty());
        EXPECT_EQ(L"Whole", skins->GetCurrentName());
        EXPECT_EQ(first, skins->GetCurrentLocation());
        EXPECT_EQ(2, engine.GetRoomEnvironment());
        EXPECT_EQ(3, engine.GetRoomIntensity());
        EXPECT_EQ("kept", ReadWholeFile(VisualFolder() / "kept.png")) << "the visual folder is not emptied";
        EXPECT_EQ(rows, CountSkinRows());
        EXPECT_EQ(-1, SkinId(path));
        EXPECT_FALSE(fs::exists(sonvia::PathBytes(path))) << "no longer listed in the skins folder";
        EXPECT_EQ(IO::Fuzz::EncipherArchive(c.archive), ReadWholeFile(keptAs(number))) << "set aside as it was";
    }
    for (const Damaged& c : damaged)
        EXPECT_EQ(IO::Fuzz::EncipherArchive(c.archive), ReadWholeFile(keptAs(&c - damaged.data())))
            << c.what << ": every copy is still there";
}

TEST_F(WholePackageTest, RoomValuesOutOfRangeAreBroughtIntoRangeAndNeverWrittenBack)
{
    Services::Engine& engine = *CoreImp::Get().GetEngine();
    struct Case {
        int room;
        int intensity;
        int loadedRoom;
        int loadedIntensity;
    };
    const Case cases[] = {
        {-1, -7, 1, 1}, {999, 2, 3, 2}, {2147483647, 4, 3, 3}, {1, 3, 1, 3}, {3, 1, 3, 1}, {0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.room) + " " + std::to_string(c.intensity));
        const std::string archive =
            IO::Fuzz::MakeArchive(Good(ManifestText{L"Far", L"u-far", "1.0.8.6", c.room, c.intensity}.Xml()));
        std::wstring path = Write(Skins("far.sns"), archive);
        EXPECT_EQ(L"", skins->CheckPackage(path));
        ASSERT_TRUE(skins->LoadSkin(path, false, false));
        EXPECT_EQ(c.loadedRoom, engine.GetRoomEnvironment());
        EXPECT_EQ(c.loadedIntensity, engine.GetRoomIntensity());
        EXPECT_EQ(c.loadedRoom, skins->GetCurrentManifest()->roomValue);
        EXPECT_EQ(c.loadedIntensity, skins->GetCurrentManifest()->intensityValue);
        EXPECT_EQ("Far", SkinColumn(path, "NAME"));
        EXPECT_EQ("u-far", SkinColumn(path, "UUID"));

        // A save writes what the engine has.
        std::wstring saved = L"far-saved";
        skins->SaveSkin(saved, false);
        const std::unique_ptr<IO::SkinManifest> written = skins->ReadPackageManifest(saved);
        ASSERT_NE(nullptr, written);
        EXPECT_EQ(std::to_wstring(c.loadedRoom), written->properties[L"roomValue"]);
        EXPECT_EQ(std::to_wstring(c.loadedIntensity), written->properties[L"intensityValue"]);
        skins->RemoveSkin(saved);
        skins->RemoveSkin(path);
    }
}

// A damaged package from the web is told with its address, kept nowhere, and
// fetched again when it is asked for again.
TEST_F(WholePackageTest, ADamagedWebPackageIsToldByItsAddressKeptNowhereAndFetchedAgain)
{
    StatusLog status;
    const Entries good = Good();
    const std::wstring address = Helpers::FromUtf8(service.url("/v/broken.sns"));
    const fs::path temp = sonvia::ToPath(CoreImp::Get().GetPathManager()->GetTempFolder());
    const std::wstring made = sonvia::FromPath(home.Root()) + L"/made.sns";
    const std::string archives[] = {
        IO::Fuzz::MakeArchive(With(good, L"motion/listrotate.htbin", std::string("\2\0\0\0\0\0\0\0", 8))),
        IO::Fuzz::MakeArchive(With(good, L"manifest.xml", "this is no manifest at all")),
    };
    for (const std::string& archive : archives) {
        Serve("/v/broken.sns", Write(made, archive));
        status.entries.clear();
        const int rows = CountSkinRows();
        std::wstring path = address;
        EXPECT_FALSE(skins->LoadSkin(path, false, false));
        const std::vector<std::wstring> messages = status.Messages();
        ASSERT_EQ(1u, messages.size());
        EXPECT_EQ(0u, messages[0].find(L"What came from \"" + address + L"\" is no Echoverse that can be read: its "))
            << Helpers::ToUtf8(messages[0]);
        EXPECT_EQ(std::wstring::npos, messages[0].find(skinsFolder)) << "names no local path";
        EXPECT_EQ(std::wstring::npos, messages[0].find(sonvia::FromPath(temp))) << "names no local path";
        EXPECT_FALSE(fs::exists(SkinsFolder() / "broken.sns"));
        EXPECT_TRUE(fs::is_empty(temp));
        EXPECT_EQ(rows, CountSkinRows());
        EXPECT_EQ(-1, SkinId(Skins("broken.sns")));
    }

    // The package made whole at that address is fetched again, and loads.
    Serve("/v/broken.sns", Write(made, IO::Fuzz::MakeArchive(good)));
    std::wstring path = address;
    EXPECT_TRUE(skins->LoadSkin(path, false, false));
    EXPECT_EQ(Skins("broken.sns"), path);
    EXPECT_EQ(L"Whole", skins->GetCurrentName());
    EXPECT_EQ(3u, service.requestCount("/v/broken.sns"));
}

}  // namespace
}  // namespace Sonvia::Testing

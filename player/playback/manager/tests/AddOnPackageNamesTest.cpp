// An add-on package checked and installed where the temporary and music
// folders' names hold a byte that is no UTF-8: each Echoverse is checked on a
// copy in the temporary folder (never in memory, where a large one would
// stay whole), and a song whose name holds such bytes is taken when the name
// fits the file system as those bytes.
#include "ArchiveBytes.h"
#include "FileSystemPath.h"
#include "FuzzEchoverses.h"
#include "PlaylistManagerTestSupport.h"

#include "Library.h"
#include "SkinManager.h"
#include "ZipContainer.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"
#include "metadata/MetaMap.h"

#include <gtest/gtest.h>

#include <wx/stream.h>

#include <climits>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace Sonvia::Testing {
namespace {

// Where the descriptor's file lies, as the system names it.
std::string PlaceOf(int descriptor)
{
    std::string link(PATH_MAX, '\0');
    const ssize_t size = ::readlink(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), link.data(), link.size());
    return size > 0 ? link.substr(0, static_cast<std::size_t>(size)) : std::string();
}

// A folder of the test's own, gone with it however the test ends.
class OwnFolder {
public:
    OwnFolder()
    {
        std::string made = (fs::temp_directory_path() / "sonvia-addon-names-XXXXXX").string();
        if (::mkdtemp(made.data()) != nullptr)
            mPath = made;
    }
    ~OwnFolder()
    {
        std::error_code ignored;
        if (!mPath.empty())
            fs::remove_all(mPath, ignored);
    }
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;
    const fs::path& Path() const { return mPath; }

private:
    fs::path mPath;
};

TEST(AddOnPackageNames, EchoversesAreCheckedOnACopyInTheTemporaryFolderAndNamesFitAsTheirBytes)
{
    API::MetaMap::InitTables();
    OwnFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const fs::path& root = folder.Path();
    const fs::path odd = root / "temp \xff\xfe";
    fs::create_directories(odd);
    // Everything that uses the folder ends before it goes.
    {
        IO::Fuzz::EchoverseReader echoverses((root / "echoverses").string());
        Services::SkinManager& skins = echoverses.Manager();
        Services::LibraryServices services;
        services.readPackage = [&skins](const std::wstring& path) { return skins.ReadLibraryPackageInfo(path); };
        Services::Library library(sonvia::FromPath(root / "SONVIA.db"), services);
        library.Initialize();
        fs::create_directories(root / "engine");
        TestEngineHost engineHost((root / "engine").string(), (root / "engine").string());
        Services::Engine engine(L"/nonexistent", engineHost);
        TestPlaylistHost host;
        host.library = &library;
        host.engine = &engine;
        host.tempFolder = sonvia::FromPath(odd);
        std::vector<std::string> copies;
        host.checkSkinFile = [&](int descriptor) {
            copies.push_back(PlaceOf(descriptor));
            return skins.CheckPackageFile(descriptor);
        };
        host.readSkin = [&skins](const std::wstring& path) { return skins.ReadLibraryPackageInfo(path); };
        Services::PlaylistManager manager(host);

        // A song named by 64 bytes that are no UTF-8: 68 bytes on the disk,
        // each such byte a character of its own in the program's text.
        std::wstring strays;
        std::string strayBytes;
        for (int n = 0; n < 64; ++n) {
            strays += static_cast<wchar_t>(0x100080 + n);
            strayBytes += static_cast<char>(0x80 + n);
        }
        const std::wstring song = strays + L".mp3";
        const std::string room = IO::Fuzz::EncipherArchive(IO::Fuzz::MakeArchive(
            {{L"manifest.xml", "<manifest version=\"1.0.8.6\"><name>Room</name><uuid>u-room</uuid></manifest>"},
             {L"motion/listrotate.htbin", std::string("\1\0\0\0\0\0\0\0", 8)}}));
        const std::string manifest =
            "<PackageManifest version=\"1\" name=\"Odd\" id=\"0b0f8ac4-5d1e-4d6c-9a0e-3f1d2c4b5a69\"><mPlaylist>"
            "<item><song><location>" + Helpers::ToUtf8(song) + "</location></song><skin><location>Room.sns"
            "</location></skin></item></mPlaylist></PackageManifest>";
        const std::wstring package = sonvia::FromPath(root / "odd.sna");
        {
            IO::ZipContainer writer(IO::PackageKeys::Current());
            writer.Create(package);
            for (const auto& [entry, bytes] : std::vector<std::pair<std::wstring, std::string>>{
                     {L"manifest.xml", manifest}, {song, std::string(3000, 'a')}, {L"Room.sns", room}})
                writer.PutNextEntry(entry)->Write(bytes.data(), bytes.size());
            writer.Save();
        }

        EXPECT_EQ(L"", manager.CheckPackage(package, 1u << 20));
        ASSERT_EQ(1u, copies.size());
        EXPECT_EQ(0u, copies[0].rfind(odd.string() + "/", 0)) << copies[0];

        copies.clear();
        const int id = manager.ImportPackage(package, L"", 1u << 20);
        EXPECT_GT(id, 0);
        EXPECT_FALSE(copies.empty());
        for (const std::string& copy : copies)
            EXPECT_EQ(0u, copy.rfind(odd.string() + "/", 0)) << copy;
        EXPECT_TRUE(fs::is_regular_file(odd / "Music" / "SONVIA" / "Odd" / (strayBytes + ".mp3")));
    }
}

}  // namespace
}  // namespace Sonvia::Testing

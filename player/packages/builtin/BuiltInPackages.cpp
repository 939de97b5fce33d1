// Writes the program's two built-in Echoverse packages into the folder named
// on the command line: the default Echoverse and the scene template. Each is
// a manifest and the motion handler's defaults, written by our own container
// and handlers with the default package keys. The default Echoverse also
// shows a picture of its room from the start of every song (its visual
// movie) and has a thumbnail; the template is an empty scene.
#include "EntryText.h"
#include "FileSystemPath.h"
#include "ManifestNames.h"
#include "ManifestStreamHandler.h"
#include "MotionStreamHandler.h"
#include "MovieKeys.h"
#include "PackageKeys.h"
#include "SkinManager.h"
#include "SkinManifest.h"
#include "ZipContainer.h"

#include "errors/Exception.h"
#include "helpers/Utf8Text.h"
#include "serialization/SerializationHelper.h"

#include <wx/datstrm.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace Sonvia;
namespace Names = IO::ManifestNames;

// A room seen from above: a lit floor fading to dark walls.
wxImage RoomPicture(int size)
{
    wxImage image(size, size);
    const double middle = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = (x - middle) / middle;
            const double dy = (y - middle) / middle;
            const double light = std::max(0.0, 1.0 - std::sqrt(dx * dx + dy * dy) / 1.5);
            const bool grid = (x * 8 / size != (x + 1) * 8 / size) || (y * 8 / size != (y + 1) * 8 / size);
            const double shade = grid ? light * 0.7 : light;
            image.SetRGB(x, y, static_cast<unsigned char>(20 + 40 * shade), static_cast<unsigned char>(30 + 90 * shade),
                         static_cast<unsigned char>(60 + 160 * shade));
        }
    }
    return image;
}

std::string ImageBytes(const wxImage& image, wxBitmapType type)
{
    wxMemoryOutputStream out;
    if (!image.SaveFile(out, type))
        throw Exception(L"The built-in Echoverse's picture could not be encoded.");
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

void PutBytes(IO::ZipContainer& container, const std::wstring& name, const std::string& bytes)
{
    container.PutNextDataEntry(name)->Write8(reinterpret_cast<const wxUint8*>(bytes.data()), bytes.size());
}

// The package's thumbnail, then the visual entries of a scene that shows
// `picture` (a file of the visual folder) from time 0 on: the order in which
// the Echoverse manager's handlers write them.
void WriteRoomScene(IO::ZipContainer& container)
{
    const wxImage room = RoomPicture(256);
    container.SetEntryFolder(L"");
    wxImage thumbnail = room.Scale(128, 128, wxIMAGE_QUALITY_HIGH);
    thumbnail.SetOption(wxIMAGE_OPTION_QUALITY, 100);
    PutBytes(container, Services::SkinManager::ThumbnailHandlerName, ImageBytes(thumbnail, wxBITMAP_TYPE_JPEG));
    container.SetEntryFolder(L"visual");
    PutBytes(container, L"room.png", ImageBytes(room, wxBITMAP_TYPE_PNG));
    IO::MovieKeys keys;
    keys.keys.emplace_back(0, L"scene.xml");
    std::wstring keysText;
    SerializationHelper().SaveToString(keysText, keys);
    IO::WriteEntryText(*container.PutNextTextEntry(L"movies.xml"), keysText);
    IO::WriteEntryText(*container.PutNextTextEntry(L"scene.xml"), L"room.png");
}

void WritePackage(const std::wstring& path, const std::wstring& uuid, const std::wstring& name,
                  const std::wstring& description, bool withRoom)
{
    IO::SkinManifest manifest;
    manifest.properties[Names::Name] = name;
    manifest.properties[Names::Uuid] = uuid;
    manifest.properties[Names::Author] = L"Sonvia";
    manifest.properties[Names::Description] = description;

    IO::ZipContainer container(IO::PackageKeys::Defaults());
    container.Create(path);
    IO::ManifestStreamHandler manifestHandler([&manifest] { return &manifest; });
    container.SetEntryFolder(L"");
    manifestHandler.Write(container);
    IO::MotionStreamHandler motion;
    container.SetEntryFolder(motion.GetName());
    motion.Write(container);
    if (withRoom)
        WriteRoomScene(container);
    container.Save();
}

std::wstring UuidOf(const wchar_t* file)
{
    const std::wstring name = file;
    return name.substr(0, name.size() - 4);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    wxImage::AddHandler(new wxPNGHandler);
    wxImage::AddHandler(new wxJPEGHandler);
    try {
        std::filesystem::create_directories(argv[1]);
        const std::wstring folder = sonvia::PathText(argv[1]) + L"/";
        using Services::SkinManager;
        WritePackage(folder + SkinManager::DefaultSkinFile, UuidOf(SkinManager::DefaultSkinFile),
                     L"Default Echoverse", L"The room every song plays in until it has an Echoverse of its own.", true);
        WritePackage(folder + SkinManager::SceneTemplateFile, UuidOf(SkinManager::SceneTemplateFile),
                     L"New Echoverse", L"", false);
    } catch (const Exception& error) {
        std::fprintf(stderr, "%s\n", error.GetMessageUtf8().c_str());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}

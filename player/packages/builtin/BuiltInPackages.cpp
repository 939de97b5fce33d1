// Writes the program's two built-in Echoverse packages into the folder named
// on the command line: the default Echoverse and the scene template. Each is
// a manifest and the motion handler's defaults, written by our own container
// and handlers with the default package keys.
#include "ManifestNames.h"
#include "ManifestStreamHandler.h"
#include "MotionStreamHandler.h"
#include "PackageKeys.h"
#include "SkinManager.h"
#include "SkinManifest.h"
#include "ZipContainer.h"

#include "errors/Exception.h"
#include "helpers/Utf8Text.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace Sonvia;
namespace Names = IO::ManifestNames;

void WritePackage(const std::wstring& path, const std::wstring& uuid, const std::wstring& name,
                  const std::wstring& description)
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
    try {
        std::filesystem::create_directories(argv[1]);
        const std::wstring folder = Helpers::FromUtf8(argv[1]) + L"/";
        using Services::SkinManager;
        WritePackage(folder + SkinManager::DefaultSkinFile, UuidOf(SkinManager::DefaultSkinFile),
                     L"Default Echoverse", L"The room every song plays in until it has an Echoverse of its own.");
        WritePackage(folder + SkinManager::SceneTemplateFile, UuidOf(SkinManager::SceneTemplateFile),
                     L"New Echoverse", L"");
    } catch (const Exception& error) {
        std::fprintf(stderr, "%s\n", error.GetMessageUtf8().c_str());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}

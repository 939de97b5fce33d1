// Draws the interface images into a folder and packs them into the
// resource file, at build time: sonvia_interface_images FOLDER RESOURCE_FILE
#include "InterfaceImages.h"

#include "../ResourceFile.h"
#include "FileSystemPath.h"

#include "PackageKeys.h"
#include "ZipContainer.h"
#include "errors/Exception.h"
#include "helpers/Utf8Text.h"

#include <wx/init.h>

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER RESOURCE_FILE\n", argv[0]);
        return 2;
    }
    wxInitializer toolkit(argc, argv);
    try {
        const std::wstring folder = sonvia::PathText(argv[1]);
        std::filesystem::create_directories(argv[1]);
        Sonvia::UI::Images::InterfaceImages::WriteAll(folder);
        // The built-in key: the program reads this file with its default settings.
        Sonvia::IO::ZipContainer container(Sonvia::IO::PackageKeys::Defaults());
        Sonvia::UI::ResourceFile::Pack(folder, sonvia::PathText(argv[2]), container, false);
    } catch (const Sonvia::Exception& error) {
        std::fprintf(stderr, "%s\n", error.GetMessageUtf8().c_str());
        return 1;
    }
    return 0;
}

#pragma once

#include <wx/image.h>

#include <functional>
#include <string>
#include <vector>

namespace Sonvia::IO {
class ZipContainer;
}

namespace Sonvia::UI {

// The interface images on disk: the resource file "sonvia.res" (a package
// container holding one PNG entry per row, in row order) and the loose PNG
// files it is packed from. Only decoded images are handled here, so it works
// without a display (the build packs with it too).
class ResourceFile {
public:
    // Receives each row's image in row order; an image that could not be had
    // is empty.
    using RowSink = std::function<void(int row, const wxImage& image)>;

    // Reads every row: from "sonvia.res" in the folder when it exists (by
    // position: the k-th entry is the k-th row; a differing entry name is
    // logged), else from the loose files. Throws Sonvia::Exception naming
    // the file and why when the container refuses it.
    static void Read(const std::wstring& folder, IO::ZipContainer& container, const RowSink& sink);

    // Packs the loose files of the folder into the resource file at
    // `resourceFile` (each decoded and written again as PNG, named like its
    // row), then, when asked, deletes the loose files, only once the resource
    // file was saved. Throws Sonvia::Exception naming the files when a row's
    // file is missing or cannot be decoded; nothing is written then.
    static void Pack(const std::wstring& folder, const std::wstring& resourceFile, IO::ZipContainer& container,
                     bool deleteLooseFiles);

    // "folder/sonvia.res".
    static std::wstring ResourcePath(const std::wstring& folder);
    // The PNG decoder, registered once.
    static void EnsurePngHandler();
    // Decodes PNG bytes; empty when they are not a PNG image.
    static wxImage DecodePng(const std::vector<unsigned char>& bytes);
    static std::vector<unsigned char> EncodePng(const wxImage& image);
};

}  // namespace Sonvia::UI

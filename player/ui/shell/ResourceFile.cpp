/*
 * Moves the interface images between loose picture files, a container of PNG entries and decoded
 * wxImage objects. Read picks its source once, by whether the resource file exists, and passes the
 * result for each row to the sink. Pack goes the other way in two passes: it decodes and encodes
 * every row in memory first, then writes the container, saves it and removes the loose files if
 * asked. An empty image or byte vector stands for failure between the helpers, and the exceptions
 * thrown here carry text meant for the user.
 */
#include "ResourceFile.h"

#include "FileSystemPath.h"
#include "ResourceList.h"

#include "PackageError.h"
#include "ZipContainer.h"
#include "errors/Exception.h"
#include "helpers/Utf8Text.h"
#include "helpers/CoreLog.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stream.h>
#include <wx/wfstream.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace Sonvia::UI {
namespace {

namespace fs = std::filesystem;

fs::path PathOf(const std::wstring& text)
{
    return sonvia::ToPath(text);
}

// Lowers A to Z by hand, so the answer does not depend on the locale: "Logo.PNG" has the extension
// ".PNG", which becomes ".png" and matches.
bool IsPng(const std::wstring& name)
{
    const fs::path extension = PathOf(name).extension();
    std::string text = extension.string();
    for (char& c : text)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text == ".png";
}

// A name that starts with a slash is taken as a full path and the folder is ignored; "a.png" in
// "/res" becomes "/res/a.png".
std::wstring LoosePath(const std::wstring& folder, const std::wstring& name)
{
    return !name.empty() && name[0] == L'/' ? name : folder + L"/" + name;
}

// Reads to the end without needing the stream's length. With full blocks, 40000 bytes arrive as
// 16384, 16384 and 7232; a read that yields nothing also ends the loop.
std::vector<unsigned char> ReadAll(wxInputStream& in)
{
    std::vector<unsigned char> bytes;
    unsigned char block[16384];
    while (in.CanRead()) {
        in.Read(block, sizeof block);
        const size_t got = in.LastRead();
        if (got == 0)
            break;
        bytes.insert(bytes.end(), block, block + got);
    }
    return bytes;
}

// A loose file decoded by its content; empty when missing or not a picture.
wxImage LoadLoose(const std::wstring& path)
{
    std::error_code error;
    if (!fs::is_regular_file(PathOf(path), error))
        return wxImage();
    // Opened here: a path handed to the toolkit goes through its own conversion.
    std::FILE* file = std::fopen(sonvia::PathBytes(path).c_str(), "rb");
    if (file == nullptr)
        return wxImage();
    // The stream takes over the open file and closes it on destruction, so there is no fclose
    // here.
    wxFFileInputStream in(file);
    wxImage image;
    image.LoadFile(in, wxBITMAP_TYPE_ANY);
    return image;
}

}  // namespace

std::wstring ResourceFile::ResourcePath(const std::wstring& folder)
{
    return folder + L"/" + ResourceList::FileName;
}

void ResourceFile::EnsurePngHandler()
{
    // AddHandler takes ownership of the new handler; the lookup keeps repeated calls from
    // registering another.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler());
}

wxImage ResourceFile::DecodePng(const std::vector<unsigned char>& bytes)
{
    EnsurePngHandler();
    if (bytes.empty())
        return wxImage();
    wxMemoryInputStream in(bytes.data(), bytes.size());
    wxImage image;
    // A damaged entry is an empty picture; the decoder's own complaint is enough.
    image.LoadFile(in, wxBITMAP_TYPE_PNG);
    return image;
}

// Gives an empty vector for an invalid image or a failed save, which Pack counts as a missing
// file.
std::vector<unsigned char> ResourceFile::EncodePng(const wxImage& image)
{
    EnsurePngHandler();
    wxMemoryOutputStream out;
    if (!image.IsOk() || !image.SaveFile(out, wxBITMAP_TYPE_PNG))
        return {};
    std::vector<unsigned char> bytes(out.GetSize());
    if (!bytes.empty())
        out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

void ResourceFile::Read(const std::wstring& folder, IO::ZipContainer& container, const RowSink& sink)
{
    EnsurePngHandler();
    const std::wstring resourceFile = ResourcePath(folder);
    std::error_code error;
    // With the error code form a failed check gives false instead of throwing, and the loose files
    // are read.
    const bool hasContainer = fs::exists(PathOf(resourceFile), error);
    if (hasContainer) {
        // The start cannot go on without them: the box names the file and why.
        const std::wstring refused = L"The interface images " + resourceFile + L" cannot be read: ";
        try {
            container.Open(resourceFile);
        } catch (const IO::PackageRefused& error) {
            throw Exception(refused + error.Reason() + L".");
        } catch (const Plugins::exception&) {
            throw Exception(refused + L"it is damaged (its cipher text is not whole blocks).");
        }
    }

    const auto& rows = ResourceList::Rows();
    for (int row = 0; row < ResourceList::RowCount; ++row) {
        const std::wstring name = rows[row].name;
        wxImage image;
        if (hasContainer) {
            if (IsPng(name)) {
                const std::wstring entry = container.GetNextEntry();
                // An empty entry name means there is no entry: no warning is logged, the image
                // stays empty, and the loop goes on to the next row.
                if (!entry.empty() && entry != name) {
                    Helpers::CoreLog::LogError(
                        L"Warning: entry " + std::to_wstring(row + 1) + L" of " + resourceFile + L" is named \"" +
                        entry + L"\"; it is read as \"" + name + L"\".");
                }
                wxInputStream* in = entry.empty() ? nullptr : container.GetInputStream();
                if (in != nullptr)
                    image = DecodePng(ReadAll(*in));
            }
        } else if (IsPng(name)) {
            image = LoadLoose(LoosePath(folder, name));
        }
        // Called even for an empty image, so the sink sees the rows from 0 to RowCount - 1 without
        // a gap.
        sink(row, image);
    }
}

void ResourceFile::Pack(const std::wstring& folder, const std::wstring& resourceFile, IO::ZipContainer& container,
                        bool deleteLooseFiles)
{
    EnsurePngHandler();
    const auto& rows = ResourceList::Rows();
    // Everything is encoded before Create is called, so an unusable loose file is found while the
    // resource file is still untouched.
    std::vector<std::vector<unsigned char>> encoded(rows.size());
    std::wstring missing;
    for (size_t row = 0; row < rows.size(); ++row) {
        const wxImage image = LoadLoose(LoosePath(folder, rows[row].name));
        if (image.IsOk())
            encoded[row] = EncodePng(image);
        // Catches both a file that did not decode, whose slot was never filled, and an image that
        // did not encode. Names are collected over the whole loop, as in "a.png, b.png", so one
        // message lists them together.
        if (encoded[row].empty())
            missing += (missing.empty() ? L"" : L", ") + std::wstring(rows[row].name);
    }
    // Each row keeps its place in the file, so a gap cannot be packed.
    if (!missing.empty())
        throw Exception(L"The interface images cannot be packed: missing or unreadable in " + folder + L": " + missing);

    container.Create(resourceFile);
    for (size_t row = 0; row < rows.size(); ++row) {
        wxOutputStream* out = container.PutNextEntry(rows[row].name);
        // Throwing here skips both Save and the removal below, so the loose files stay.
        if (out == nullptr || !out->WriteAll(encoded[row].data(), encoded[row].size()))
            throw Exception(std::wstring(L"The interface image ") + rows[row].name + L" could not be packed.");
    }
    container.Save();

    if (deleteLooseFiles) {
        for (const ResourceRow& row : rows) {
            std::error_code ignored;
            // A file that cannot be removed is passed over, since the images are already saved in
            // the container.
            fs::remove(PathOf(LoosePath(folder, row.name)), ignored);
        }
    }
}

}  // namespace Sonvia::UI

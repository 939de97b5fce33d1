// The Echoverse manager: saving the current Echoverse, rewriting a package's
// author, importing the skins folder, and the library rows with their events.
#include "SkinManager.h"

#include "FileSystemPath.h"
#include "ManifestNames.h"
#include "ManifestStreamHandler.h"
#include "SkinEventArgs.h"
#include "SkinLocations.h"
#include "SkinManagerHost.h"
#include "ZipContainer.h"

#include "Library.h"
#include "LibrarySession.h"
#include "engine/Engine.h"

#include "api/IMovieVisualizer.h"
#include "core/CoreImp.h"
#include "errors/SkinException.h"
#include "helpers/AsciiCase.h"
#include "helpers/LogText.h"
#include "helpers/ScopedStatus.h"
#include "helpers/Utf8Text.h"
#include "services/LogManager.h"
#include "services/PathManager.h"

#include "WebLocation.h"

#include <wx/stream.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace Sonvia::Services {

using IO::SkinManifest;
using IO::ZipContainer;
namespace Names = IO::ManifestNames;
namespace Locations = IO::SkinLocations;

namespace {

void LogError(const std::wstring& text)
{
    LogManager::GetInstance()->LogError(L"Echoverse Manager: " + text);
}

// Removes a file (a link itself, never its target); never a folder.
void DeleteFile(const std::wstring& path)
{
    const std::string bytes = sonvia::PathBytes(path);
    struct stat info;
    // A path that does not exist ends here quietly, without a log line. lstat describes a link
    // itself, so a link to a folder passes this test and is unlinked.
    if (::lstat(bytes.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return;
    if (::unlink(bytes.c_str()) != 0)
        LogError(L"the file " + path + L" could not be deleted.");
}

// Copies the current entry of `source` into a new raw entry of `target`, piece by piece.
void CopyEntry(ZipContainer& source, ZipContainer& target, const std::wstring& name)
{
    // Neither stream is deleted here. The source must already stand on the entry to copy, since
    // reading starts wherever GetNextEntry left it.
    wxInputStream* in = source.GetInputStream();
    wxOutputStream* out = target.PutNextEntry(name);
    std::vector<char> block(64 * 1024);
    for (;;) {
        // Read may deliver less than the block holds, so only LastRead tells how many bytes are
        // real. An entry of 100,000 bytes goes over as 65,536 and then 34,464.
        in->Read(block.data(), block.size());
        const size_t read = in->LastRead();
        if (read > 0) {
            out->Write(block.data(), read);
            if (out->LastWrite() != read)
                throw Exception(L"The entry " + Helpers::LogLine(name) + L" could not be copied.");
        }
        // Tested after the write, as the last piece can arrive together with the end of the
        // stream. A read of nothing also ends the loop, so a failing stream cannot keep it
        // running.
        if (read == 0 || in->Eof())
            break;
    }
    // A read error ends the loop just as the end of the entry does. Without this test a cut-off
    // entry would count as a full copy and the caller would go on to save it.
    if (in->GetLastError() == wxSTREAM_READ_ERROR)
        throw Exception(L"The entry " + Helpers::LogLine(name) + L" could not be read.");
}

}  // namespace

// ---- saving ------------------------------------------------------------------------------------

std::wstring SkinManager::SaveSkin(std::wstring& path, bool replace)
{
    Library& library = TheLibrary();
    LibrarySession session(library);
    EndCreate(true);
    // An Echoverse made: what was asked for before does not take its place,
    // nor is anything made current while the handlers write.
    StopPendingLoads();

    // The extension is compared in lower case, so "Dream.SNS" stays as it is while "Dream.zip"
    // becomes "Dream.zip.sns". The string is the caller's own, which therefore sees the change.
    if (sonvia::LowerExtension(Locations::ExtensionOf(path)) != L"sns")
        path += L".sns";
    PathManager::GetPathInFolder(path, SkinsFolder());

    // Taken before the handlers run, so that a manifest written below carries the engine's present
    // values. Without an engine the manifest keeps the ones it has.
    if (Engine* engine = CoreImp::Get().GetEngine()) {
        mManifest->roomValue = engine->GetRoomEnvironment();
        mManifest->intensityValue = engine->GetRoomIntensity();
    }

    try {
        ZipContainer container;
        container.Create(path);
        for (const auto& [name, handler] : mHandlers) {
            if (handler == nullptr)
                continue;
            // Set anew for each handler before it writes: a handler of a single entry gets no
            // folder, any other gets its key in mHandlers as the folder.
            container.SetEntryFolder(handler->IsSingleEntry() ? std::wstring() : name);
            handler->Write(container);
        }
        // Written to a new file renamed into place: a package already there
        // stays as it was when anything fails.
        container.Save();
    } catch (const Exception& error) {
        // The cause goes to the log and the caller gets a general message. Throwing here also
        // leaves the library, mLocation and mName as they were.
        LogError(L"saving " + path + L" failed: " + error.GetMessage());
        throw SkinException(L"An error occurred while saving the Echoverse.", 0);
    } catch (const std::exception& error) {
        LogError(L"saving " + path + L" failed: " + Helpers::FromUtf8(error.what()));
        throw SkinException(L"An error occurred while saving the Echoverse.", 0);
    }

    const int newId = library.AddSkin(path, L"");
    // The order matters: playlists are moved to the new id while the old row can still be found,
    // and only then is the old Echoverse removed.
    if (replace && !mLocation.empty()) {
        const std::wstring previous = mLocation;
        if (newId != -1)
            library.ReplacePlaylistSkin(library.FindSkinId(previous), newId);
        // RemoveSkin deletes the file too. When an Echoverse is saved over itself, previous equals
        // path and the removal would take the package just written.
        if (previous != path)
            RemoveSkin(previous);
        if (previous == GetDefaultSkin())
            SetDefaultSkin(path);
    }

    mLocation = path;
    mName = mManifest->properties[Names::Name];
    if (API::IMovieVisualizer* visualizer = CoreImp::Get().GetActiveVisualizer())
        visualizer->SetDirty(0);
    // Fired last, when the library, mLocation and mName already describe the saved package.
    FireEvent(Saved, mName, mLocation, mManifest.get());
    return path;
}

void SkinManager::SetAuthorToCurrentUser(const std::wstring& path)
{
    // The cast gives null both for a missing handler and for one of another type. The concrete
    // type is needed for WriteManifest below.
    auto* manifestHandler = dynamic_cast<IO::ManifestStreamHandler*>(GetHandler(ManifestHandlerName));
    if (manifestHandler == nullptr)
        throw SkinException(L"Manifest handler not found", 0);

    ZipContainer source;
    source.Open(path);
    const std::wstring author = mHost.GetLoginUserName();
    // The copy is built in memory and saved over the package in one step
    // (ZipContainer::Save): a package that cannot be rewritten stays as it was.
    {
        ZipContainer copy;
        copy.Create(path);
        for (std::wstring entry = source.GetNextEntry(); !entry.empty(); entry = source.GetNextEntry()) {
            // Split on a copy, because CopyEntry needs the entry's full name while the handler is
            // given what is left in rest.
            std::wstring rest = entry;
            const std::wstring name = SplitEntryName(rest);
            API::IStreamHandler* handler = GetHandler(name);
            if (name == ManifestHandlerName) {
                // Read hands over a raw pointer that the unique_ptr then owns. The static cast
                // relies on the handler under ManifestHandlerName producing a SkinManifest.
                std::unique_ptr<SkinManifest> manifest(static_cast<SkinManifest*>(handler->Read(rest, source)));
                if (!manifest)
                    throw Exception(L"The manifest of " + Helpers::LogLine(path) + L" cannot be read.");
                manifest->properties[Names::Author] = author;
                manifestHandler->WriteManifest(copy, *manifest);
            } else {
                // Entries other than the manifest pass through unparsed. This has to happen before
                // the next GetNextEntry, which moves the source on.
                CopyEntry(source, copy, entry);
            }
        }
        copy.Save();
    }

    Library& library = TheLibrary();
    LibrarySession session(library);
    // A known package needs only its author changed in the library. An unknown one is added after
    // copy.Save(), so the library meets the package with its new author.
    const int id = library.FindSkinId(path);
    if (id != -1)
        library.SetSkinAuthor(id, author);
    else
        library.AddSkin(path, L"");
}

// ---- importing -----------------------------------------------------------------------------------

void SkinManager::ImportSkins()
{
    Library& library = TheLibrary();
    LibrarySession session(library);

    // The ids are gathered first and deleted once the query's scope has closed, so that no row is
    // removed while the query is still walking the table.
    std::vector<int> gone;
    {
        CppSQLite3Query skins = library.QuerySkins();
        for (; !skins.eof(); skins.nextRow()) {
            const std::wstring location = Helpers::FromUtf8(skins.getStringField("LOCATION", ""));
            // A web location is never looked for on this machine.
            if (!Locations::IsWebAddress(location) && !Locations::IsFile(location))
                gone.push_back(skins.getIntField("ID", -1));
        }
    }
    // Only the rows go, through the library itself and not RemoveSkin, so no Removed event is
    // fired for them.
    for (int id : gone)
        library.DeleteSkin(id);

    std::vector<std::wstring> files;
    const std::wstring folder = SkinsFolder();
    std::error_code error;
    // With the error code a missing or unreadable folder ends the loop instead of throwing.
    // Subfolders are not entered.
    for (std::filesystem::directory_iterator it(sonvia::ToPath(folder), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The length test comes before substr because size() - 4 would wrap around for a shorter
        // name. "a.SNS" has five characters, its last four lowered give ".sns", and it is taken.
        std::error_code kind;
        // An Echoverse is a ".sns" file in any letter case.
        if (name.empty() || name[0] == '.' || name.size() <= 4 ||
            Helpers::AsciiLowered(name.substr(name.size() - 4)) != ".sns" || !it->is_regular_file(kind))
            continue;
        files.push_back(folder + L"/" + sonvia::PathText(name));
    }
    // A directory is listed in no fixed order; sorting makes the order of adding repeatable.
    std::sort(files.begin(), files.end());

    Helpers::ScopedStatus status(L"Importing Echoverses");
    for (const std::wstring& file : files) {
        // Caught file by file, so one bad package is logged and the others are still added.
        try {
            library.AddSkin(file, L"");
        } catch (const Exception& failure) {
            LogError(L"importing " + file + L" failed: " + failure.GetMessage());
        } catch (const std::exception& failure) {
            LogError(L"importing " + file + L" failed: " + Helpers::FromUtf8(failure.what()));
        }
    }
}

// ---- library rows -------------------------------------------------------------------------------

void SkinManager::AddSkin(const std::wstring& path, const std::wstring& referrer, const SkinPackageInfo* read)
{
    Library& library = TheLibrary();
    LibrarySession session(library);
    if (read != nullptr)
        library.AddSkin(path, referrer, *read);
    else
        library.AddSkin(path, referrer);
    // The name comes from the library, so it can only be asked for after the row was added.
    FireEvent(Added, library.GetSkinName(path), path, mManifest.get());
}

int SkinManager::AddSkinFromMetadata(API::MetaMap& metadata)
{
    Library& library = TheLibrary();
    LibrarySession session(library);
    const int id = library.GetOrAddSkinId(metadata);
    // Fired on every call, with no test whether the row is new.
    FireEvent(Added, metadata[API::SKIN_NAME], metadata[API::SKIN_LOCATION], mManifest.get());
    return id;
}

void SkinManager::SetSkinShared(const std::wstring& location, int shared)
{
    Library& library = TheLibrary();
    LibrarySession session(library);
    library.SetSkinShared(library.FindSkinId(location), shared);
    // A changed shared value is announced as Added too, so a listener must expect that event for a
    // location it already shows.
    FireEvent(Added, library.GetSkinName(location), location, mManifest.get());
}

void SkinManager::RemoveSkin(const std::wstring& path)
{
    RemoveSkin(path, true);
}

void SkinManager::RemoveSkin(const std::wstring& path, bool deleteFile)
{
    if (path.empty())
        return;
    Library& library = TheLibrary();
    LibrarySession session(library);
    // Id and name are looked up before the row is deleted, since the event still needs the name.
    const int id = library.FindSkinId(path);
    const std::wstring name = library.GetSkinName(path);
    if (deleteFile && !Locations::IsWebAddress(path))
        DeleteFile(path);
    library.DeleteSkin(id);
    // Removed carries no manifest, so its listeners must accept null.
    FireEvent(Removed, name, path, nullptr);
}

std::wstring SkinManager::FindLocalSkin(const std::wstring& name)
{
    // A name from a playlist package: one plain file name, nothing that climbs.
    if (name.empty() || name == L"." || name == L".." || name.find(L'/') != std::wstring::npos ||
        name.find(L'\0') != std::wstring::npos)
        return std::wstring();
    // The name comes without its extension: "Dream" is looked for as "Dream.sns" directly in the
    // skins folder. An empty result means it is not there.
    const std::wstring path = SkinsFolder() + L"/" + name + L".sns";
    return Locations::IsFile(path) ? path : std::wstring();
}

}  // namespace Sonvia::Services

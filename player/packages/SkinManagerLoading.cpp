// The Echoverse manager: reading packages and loading one as the current Echoverse.
#include "SkinManager.h"

#include "CipherError.h"
#include "FileSystemPath.h"
#include "ManifestNames.h"
#include "MotionStreamHandler.h"
#include "PackageError.h"
#include "PackageKeys.h"
#include "SkinEventArgs.h"
#include "SkinLocations.h"
#include "SkinManagerHost.h"
#include "VisualStreamHandler.h"
#include "ZipContainer.h"

#include "Library.h"
#include "LibrarySession.h"
#include "engine/Engine.h"

#include "core/CoreImp.h"
#include "errors/SkinException.h"
#include "helpers/KeepAside.h"
#include "helpers/LogText.h"
#include "helpers/RemoteTest.h"
#include "helpers/Utf8Text.h"
#include "services/LogManager.h"
#include "services/StatusManager.h"

#include <wx/stream.h>

#include <filesystem>
#include <memory>
#include <system_error>

namespace Sonvia::Services {

using IO::SkinManifest;
using IO::ZipContainer;
namespace Names = IO::ManifestNames;
namespace Locations = IO::SkinLocations;

namespace {

// Clears the flag however the scope ends.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : mFlag(flag) { mFlag = true; }
    ~FlagGuard() { mFlag = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& mFlag;
};

// Opens the package; an archive that is no zip (a wrong key, damaged or
// truncated cipher text) counts as one that cannot be opened.
void OpenPackage(ZipContainer& container, const std::function<void(ZipContainer&)>& open)
{
    try {
        open(container);
    } catch (const Plugins::exception&) {
        throw Exception(L"Invalid Echoverse file");
    }
    if (container.GetNextEntry().empty())
        throw Exception(L"Invalid Echoverse file");
    container.Rewind();
}

// The raw bytes of the current entry, or nothing when there are more than `limit`.
bool ReadEntryBytes(ZipContainer& container, std::size_t limit, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    wxInputStream* in = container.GetInputStream();
    unsigned char block[1024];
    for (;;) {
        in->Read(block, sizeof block);
        const size_t read = in->LastRead();
        if (read == 0)
            break;
        if (bytes.size() + read > limit) {
            bytes.clear();
            return false;
        }
        bytes.insert(bytes.end(), block, block + read);
        if (read < sizeof block && in->Eof())
            break;
    }
    return true;
}

// The inflated size the current entry states.
std::uint64_t EntryLength(ZipContainer& container)
{
    const wxFileOffset length = container.GetInputStream()->GetLength();
    return length < 0 ? 0 : static_cast<std::uint64_t>(length);
}

// Reads the current entry to its end without keeping it: "" when it is whole
// and at most `limit` bytes, else what is wrong with it.
std::wstring ReadWholeEntry(ZipContainer& container, const std::wstring& entry, std::size_t limit)
{
    wxInputStream* in = container.GetInputStream();
    const std::wstring tooLarge =
        L"its entry " + Helpers::LogQuoted(entry) + L" is larger than " + std::to_wstring(limit >> 20) + L" MB";
    if (EntryLength(container) > limit)
        return tooLarge;
    std::vector<unsigned char> block(64 * 1024);
    std::size_t total = 0;
    for (;;) {
        in->Read(block.data(), block.size());
        const std::size_t read = in->LastRead();
        if (read == 0)
            break;
        total += read;
        if (total > limit)
            return tooLarge;
    }
    if (in->GetLastError() == wxSTREAM_READ_ERROR)
        return L"its entry " + Helpers::LogQuoted(entry) + L" is damaged";
    return std::wstring();
}

// A handler could not read an entry; the file stays as it is.
std::wstring ReadFailure(const std::wstring& path, const std::wstring& message)
{
    return L"Error loading Echoverse: " + (path.empty() ? std::wstring(L"the package") : Helpers::LogLine(path)) +
           L" cannot be read (" + message + L").\nThe file was left as it is.";
}

// The package as the user knows it: its library name, where it has one, and its file.
std::wstring PackageLabel(const std::wstring& name, const std::wstring& path)
{
    const std::wstring file = Helpers::LogLine(path);
    return name.empty() ? file : L"\"" + Helpers::LogLine(name) + L"\" (" + file + L")";
}

// Keeps a package the program cannot read beside its place as "<name>.bad"
// (then ".bad.1", ".bad.2", ...: an earlier one stays), out of the "*.sns"
// files the Echoverses folder lists. The path it was kept under; empty when
// it could not be moved.
std::wstring SetAside(const std::wstring& path)
{
    const std::string bytes = sonvia::PathBytes(path);
    std::error_code error;
    if (!std::filesystem::is_regular_file(bytes, error))
        return std::wstring();
    const std::string aside = Helpers::KeepAside(bytes, ".bad", error);
    if (error) {
        LogManager::GetInstance()->LogError(L"Echoverse Manager: could not set " + path + L" aside: " +
                                            Helpers::FromUtf8(error.message()));
        return std::wstring();
    }
    LogManager::GetInstance()->LogError(L"Echoverse Manager: the unreadable package was kept as " +
                                        sonvia::PathText(aside));
    return sonvia::PathText(aside);
}

}  // namespace

// ---- reading packages ----------------------------------------------------------------------

bool SkinManager::ReadPackageInfo(const std::wstring& path, std::unique_ptr<SkinManifest>* manifest,
                                  std::vector<unsigned char>* thumbnail)
{
    API::IStreamHandler* manifestHandler = GetHandler(ManifestHandlerName);
    API::IStreamHandler* thumbnailHandler = GetHandler(ThumbnailHandlerName);
    if (manifestHandler == nullptr)
        throw SkinException(L"Manifest handler not found", 0);
    if (thumbnailHandler == nullptr)
        throw SkinException(L"Thumbnail handler not found", 0);

    ZipContainer container;
    container.Open(path);
    bool manifestFound = false;
    int found = 0;
    // Entries of exactly these names: "manifest.xml/x" is neither.
    for (std::wstring entry = container.GetNextEntry(); !entry.empty() && found < 2; entry = container.GetNextEntry()) {
        if (entry == ManifestHandlerName && manifest != nullptr && !manifestFound) {
            try {
                manifest->reset(static_cast<SkinManifest*>(manifestHandler->Read(entry, container)));
            } catch (const Exception&) {
                // Names nothing, as a package without one.
                manifest->reset();
                return false;
            }
            manifestFound = *manifest != nullptr;
            ++found;
        } else if (entry == ThumbnailHandlerName && thumbnail != nullptr) {
            if (!ReadEntryBytes(container, MaxThumbnailBytes, *thumbnail))
                LogManager::GetInstance()->LogDebug(L"Echoverse Manager: the thumbnail of " + path +
                                                    L" is too large; it is left out.");
            ++found;
        }
    }
    return manifest == nullptr || manifestFound;
}

std::unique_ptr<SkinManifest> SkinManager::ReadPackageManifest(const std::wstring& path)
{
    std::unique_ptr<SkinManifest> manifest;
    ReadPackageInfo(path, &manifest, nullptr);
    return manifest;
}

SkinPackageInfo SkinManager::ReadLibraryPackageInfo(const std::wstring& path)
{
    SkinPackageInfo info;
    // Only a whole package is recorded.
    const std::wstring wrong = CheckPackage(path);
    if (!wrong.empty())
        throw Exception(L"Echoverse Manager: " + Helpers::LogLine(path) + L" is not recorded: " + wrong + L".");
    std::unique_ptr<SkinManifest> manifest;
    info.hasManifest = ReadPackageInfo(path, &manifest, &info.thumbnail) && manifest != nullptr;
    if (!info.hasManifest)
        return info;
    for (const wchar_t* name : {Names::Name, Names::Uuid, Names::Description, Names::Author, Names::OriginalUuid}) {
        const auto found = manifest->properties.find(name);
        if (found != manifest->properties.end())
            info.properties[Helpers::ToUtf8(name)] = found->second;
    }
    info.streamLocation = GetStreamLocation(*manifest);
    return info;
}

std::wstring SkinManager::GetStreamLocation(const SkinManifest& manifest)
{
    for (const IO::Song& song : manifest.GetSongs()) {
        const auto found = song.values.find(Names::FileName);
        if (found == song.values.end())
            continue;
        if (IsWebLocation(found->second))
            return found->second;
    }
    return std::wstring();
}

std::unique_ptr<SkinManifest> SkinManager::ReadPackageEntries(ZipContainer& container, const std::wstring& path)
{
    API::IStreamHandler* manifestHandler = GetHandler(ManifestHandlerName);
    if (manifestHandler == nullptr)
        throw SkinException(L"Manifest handler not found", 0);

    std::unique_ptr<SkinManifest> manifest;
    BeginReadAll();
    try {
        // The manifest first, wherever it lies.
        try {
            manifest = ReadManifestEntry(container, *manifestHandler);
        } catch (const Exception& error) {
            throw SkinException(ReadFailure(path, error.GetMessage()), 0);
        } catch (const std::exception& error) {
            throw SkinException(ReadFailure(path, Helpers::FromUtf8(error.what())), 0);
        }
        if (manifest && !IsReadableFormat(*manifest))
            throw SkinException(L"Incompatible Skin Version", 0);
        // Numbers the engine has no room for never reach it, nor a later save.
        if (manifest)
            manifest->KeepRoomInRange();

        // Then every other entry, through the handler its first name part names.
        container.Rewind();
        for (std::wstring entry = container.GetNextEntry(); !entry.empty(); entry = container.GetNextEntry()) {
            std::wstring rest = entry;
            const std::wstring name = SplitEntryName(rest);
            API::IStreamHandler* handler = EntryHandler(name);
            if (handler == nullptr)
                throw SkinException(L"Echoverse handler not found for: " + name, 0);
            const std::wstring refused = EntryRefusal(entry);
            if (!refused.empty())
                throw SkinException(ReadFailure(path, refused), 0);
            if (name == ManifestHandlerName)
                continue;
            void* result = nullptr;
            try {
                result = handler->Read(rest, container);
            } catch (const Exception& error) {
                throw SkinException(ReadFailure(path, error.GetMessage()), 0);
            } catch (const std::exception& error) {
                throw SkinException(ReadFailure(path, Helpers::FromUtf8(error.what())), 0);
            }
            // The thumbnail is shown from the library's copy, not kept here.
            if (name == ThumbnailHandlerName)
                handler->DeleteReadResult(result);
        }
    } catch (...) {
        EndReadAll();
        throw;
    }
    EndReadAll();
    return manifest;
}

std::unique_ptr<SkinManifest> SkinManager::ReadManifestEntry(ZipContainer& container,
                                                             API::IStreamHandler& manifestHandler)
{
    container.Rewind();
    for (std::wstring entry = container.GetNextEntry(); !entry.empty(); entry = container.GetNextEntry()) {
        if (entry == ManifestHandlerName)
            return std::unique_ptr<SkinManifest>(static_cast<SkinManifest*>(manifestHandler.Read(entry, container)));
    }
    return nullptr;
}

bool SkinManager::IsReadableFormat(const SkinManifest& manifest)
{
    return manifest.GetReadVersion().IsCoveredBy(SkinManifest::GetFormatVersion(), false, false);
}

API::IStreamHandler* SkinManager::EntryHandler(const std::wstring& name) const
{
    const auto found = mHandlers.find(name);
    return found != mHandlers.end() ? found->second : nullptr;
}

std::wstring SkinManager::EntryRefusal(const std::wstring& entry) const
{
    std::wstring rest = entry;
    API::IStreamHandler* handler = EntryHandler(SplitEntryName(rest));
    // A handler of one entry reads that name only, one of a folder the names inside it.
    const bool inFolder = entry.find(L'/') != std::wstring::npos;
    if (handler == nullptr || (handler->IsSingleEntry() ? inFolder : !inFolder || rest.empty()))
        return L"it holds " + Helpers::LogQuoted(entry) + L", which is no part of an Echoverse";
    return std::wstring();
}

std::wstring SkinManager::CheckPackage(const std::wstring& path)
{
    ZipContainer container;
    return OpenChecked(container, [&path](ZipContainer& opening) { opening.Open(path); });
}

std::wstring SkinManager::CheckPackageFile(int descriptor)
{
    ZipContainer container;
    return OpenChecked(container, [descriptor](ZipContainer& opening) { opening.Open(descriptor); });
}

std::unique_ptr<SkinManifest> SkinManager::ReadWholePackage(const std::wstring& path, std::wstring& wrong,
                                                            const std::function<void()>& beforeRead)
{
    // The whole package is read before any handler reads a part of it: one
    // that is not whole is refused as a whole.
    ZipContainer container;
    wrong = OpenChecked(container, [&path](ZipContainer& opening) { opening.Open(path); });
    if (!wrong.empty())
        return nullptr;
    if (beforeRead)
        beforeRead();
    std::unique_ptr<SkinManifest> manifest = ReadPackageEntries(container, path);
    if (!manifest)
        throw SkinException(ReadFailure(path, L"its manifest is gone"), 0);
    return manifest;
}

std::wstring SkinManager::OpenChecked(ZipContainer& container, const std::function<void(ZipContainer&)>& open)
{
    if (GetHandler(ManifestHandlerName) == nullptr)
        throw SkinException(L"Manifest handler not found", 0);
    try {
        OpenPackage(container, open);
    } catch (const IO::PackageRefused& error) {
        return error.Reason();
    } catch (const Exception&) {
        return L"it holds no archive that can be read (damaged, or made with another key)";
    } catch (const std::exception&) {
        return L"it holds no archive that can be read (damaged, or made with another key)";
    }
    return CheckOpenedPackage(container);
}

std::wstring SkinManager::CheckOpenedPackage(ZipContainer& container)
{
    API::IStreamHandler* manifestHandler = GetHandler(ManifestHandlerName);
    if (manifestHandler == nullptr)
        throw SkinException(L"Manifest handler not found", 0);
    std::wstring wrong;
    try {
        std::unique_ptr<SkinManifest> manifest;
        IO::VisualStreamHandler::EntryNames visualNames;
        container.Rewind();
        // Every entry is read as a load reads it, into nothing that lasts,
        // and refused for all that would make a load refuse it.
        for (std::wstring entry = container.GetNextEntry(); !entry.empty() && wrong.empty();
             entry = container.GetNextEntry()) {
            std::wstring rest = entry;
            const std::wstring name = SplitEntryName(rest);
            wrong = EntryRefusal(entry);
            if (!wrong.empty())
                break;
            if (name == ManifestHandlerName) {
                if (manifest)
                    return L"it holds more than one manifest";
                manifest.reset(static_cast<SkinManifest*>(manifestHandler->Read(rest, container)));
                if (!manifest)
                    return L"its manifest cannot be read";
                if (!IsReadableFormat(*manifest))
                    return L"its format (" + manifest->GetReadVersion().ToString() + L") is newer than this program reads";
                if (manifest->properties[Names::Name].empty() || manifest->properties[Names::Uuid].empty())
                    return L"its manifest names no Echoverse (it has no name or no uuid)";
            } else if (name == MotionHandlerName && EntryLength(container) <= MaxEntryBytes) {
                IO::MotionStreamHandler::Samples samples;
                wrong = IO::MotionStreamHandler::ReadEntry(rest, container, samples);
            } else if (name == VisualHandlerName &&
                       IO::VisualStreamHandler::KindOf(rest) != IO::VisualStreamHandler::EntryKind::File) {
                wrong = IO::VisualStreamHandler::CheckText(rest, container);
            } else {
                if (name == VisualHandlerName)
                    wrong = visualNames.Take(rest);
                if (wrong.empty())
                    wrong = ReadWholeEntry(container, entry,
                                           name == ThumbnailHandlerName ? MaxThumbnailBytes : MaxEntryBytes);
            }
        }
        if (wrong.empty() && !manifest)
            return L"it holds no manifest";
    } catch (const Exception& error) {
        return error.GetMessage();
    } catch (const std::exception&) {
        return L"it cannot be read";
    }
    return wrong;
}

// ---- loading ----------------------------------------------------------------------------------

bool SkinManager::LoadSkin(std::wstring& path, bool checkChanges, bool playStream)
{
    if (mLoading)
        return false;
    if (Locations::IsWebAddress(path))
        return LoadWebSkin(path, checkChanges, playStream);
    mHost.ShowEchoverse();
    if (checkChanges && CheckForChanges() != 0)
        return false;
    // Set before anything is fired, so that a subscriber or a message loop
    // running meanwhile cannot start a second load.
    FlagGuard loading(mLoading);
    if (mCreating)
        EndCreate(true);

    API::IStreamHandler* manifestHandler = GetHandler(ManifestHandlerName);
    if (manifestHandler == nullptr)
        throw SkinException(L"Manifest handler not found", 0);

    // Keys that cannot be parsed open no package at all: the setting is at
    // fault, not the file, which stays as it is.
    try {
        IO::PackageKeys::Current();
    } catch (const Exception& error) {
        LogManager::GetInstance()->LogError(L"Echoverse Manager: " + path + L" cannot be opened: " + error.GetMessage());
        if (StatusManager* status = CoreImp::Get().GetStatusManager())
            status->ShowMessage(L"Error loading Echoverse: " + error.GetMessage());
        return false;
    }

    std::wstring wrong;
    std::unique_ptr<SkinManifest> manifest =
        ReadWholePackage(path, wrong, [this, &path] { FireEvent(PreLoad, L"", path, nullptr); });
    if (!manifest) {
        LogManager::GetInstance()->LogError(L"Echoverse Manager: " + path + L" cannot be read: " + wrong + L".");
        OnUnreadablePackage(path, wrong);
        return false;
    }
    // The new manifest becomes current only once every entry was read.
    mManifest = std::move(manifest);
    mLocation = path;
    mName = mManifest->properties[Names::Name];

    if (Engine* engine = CoreImp::Get().GetEngine()) {
        engine->SetRoomEnvironment(mManifest->roomValue);
        engine->SetRoomIntensity(mManifest->intensityValue);
    }
    if (Locations::FileNameOf(path) != SceneTemplateFile) {
        Library& library = TheLibrary();
        LibrarySession session(library);
        library.AddSkin(path, L"");
    }
    if (playStream) {
        const std::wstring stream = GetStreamLocation(*mManifest);
        if (!stream.empty())
            mHost.PlayWebLocation(stream, path, L"");
    }
    FireEvent(Loaded, mName, mLocation, mManifest.get());
    return true;
}

bool SkinManager::LoadWebSkin(std::wstring& path, bool checkChanges, bool playStream)
{
    const std::wstring location = path;
    std::wstring name;
    {
        Library& library = TheLibrary();
        LibrarySession session(library);
        name = library.GetSkinName(location);
    }
    StatusManager* status = CoreImp::Get().GetStatusManager();
    const int index = status != nullptr ? status->PushStatus(L"Downloading Echoverse: " + name) : -1;

    // A copy in the skins folder answers at once and loads now; one that is
    // fetched loads when it comes, if it is still the one wanted.
    struct Outcome {
        bool returned = false;
        bool loaded = false;
        std::wstring local;
    };
    auto outcome = std::make_shared<Outcome>();
    const PlayChoices::Echoverse asked = mHost.AskEchoverse();
    mHost.FetchSkin(location, L"", [this, location, checkChanges, playStream, asked, outcome, index](
                                       const Helpers::FetchedFile& fetched) {
        if (StatusManager* status = CoreImp::Get().GetStatusManager())
            status->ClearStatus(index);
        if (!Locations::IsFile(fetched.path)) {
            OnWebSkinMissing(location, fetched, asked);
            return;
        }
        FollowLocalCopy(location, fetched.path);
        if (!outcome->returned) {
            outcome->local = fetched.path;
            std::wstring local = fetched.path;
            outcome->loaded = LoadSkin(local, checkChanges, playStream);
        } else if (mHost.TakeEchoverse(asked)) {
            LoadFetched(fetched.path, checkChanges, playStream);
        }
    });
    outcome->returned = true;
    if (!outcome->local.empty())
        path = outcome->local;
    return outcome->loaded;
}

void SkinManager::FollowLocalCopy(const std::wstring& location, const std::wstring& local)
{
    Library& library = TheLibrary();
    LibrarySession session(library);
    const int oldId = library.FindSkinId(location);
    const int newId = library.FindSkinId(local);
    if (newId != -1) {
        library.ReplacePlaylistSkin(oldId, newId);
        RemoveSkin(location);
    }
}

void SkinManager::OnWebSkinMissing(const std::wstring& location, const Helpers::FetchedFile& fetched,
                                   const PlayChoices::Echoverse& asked)
{
    std::wstring text = fetched.failure.empty()
                            ? L"Could not download the Echoverse " + Helpers::LogLine(location) + L"."
                            : fetched.failure;
    // The song asked for with it plays on without it, not with an older one.
    if (mHost.TakeEchoverse(asked))
        ClearSkin();
    // Gone from the server: the entries paired with it lose it.
    if (fetched.httpError) {
        RemoveSkin(location);
        text += L"\nIt was removed from the library.";
    }
    if (StatusManager* status = CoreImp::Get().GetStatusManager())
        status->ShowMessage(text);
}

void SkinManager::LoadFetched(const std::wstring& local, bool checkChanges, bool playStream)
{
    std::wstring path = local;
    try {
        LoadSkin(path, checkChanges, playStream);
    } catch (const Exception& error) {
        // Nobody waits for this load: the user is told.
        LogManager::GetInstance()->LogError(L"Echoverse Manager: " + error.GetMessage());
        if (StatusManager* status = CoreImp::Get().GetStatusManager())
            status->ShowMessage(error.GetMessage());
    }
}

void SkinManager::OnUnreadablePackage(const std::wstring& path, const std::wstring& why)
{
    Library& library = TheLibrary();
    LibrarySession session(library);
    const std::wstring name = library.GetSkinName(path);
    // The program's own copy leaves the Echoverses folder, kept aside; a
    // package elsewhere (named on the command line, in a link) stays where it
    // is. Either way only the library row goes: no package is ever deleted,
    // whatever made it unreadable (damage, another program's key).
    std::wstring fate = L"The file was left where it is.";
    if (IsInSkinsFolder(path)) {
        const std::wstring aside = SetAside(path);
        fate = aside.empty() ? std::wstring(L"It could not be moved aside and stays where it is.")
                             : L"The file was kept as " + Helpers::LogLine(aside) + L".";
    }
    if (StatusManager* status = CoreImp::Get().GetStatusManager())
        status->ShowMessage(L"Error loading Echoverse: " + PackageLabel(name, path) + L" cannot be read (" + why +
                            L").\n" + fate);
    RemoveSkin(path, false);
}

bool SkinManager::IsInSkinsFolder(const std::wstring& path) const
{
    const std::wstring skins = SkinsFolder();
    if (skins.empty() || path.empty())
        return false;
    const std::string pathBytes = sonvia::PathBytes(path);
    const std::string skinsBytes = sonvia::PathBytes(skins);
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::canonical(skinsBytes, error);
    if (error)
        return false;
    const std::filesystem::path parent =
        std::filesystem::weakly_canonical(std::filesystem::path(pathBytes).parent_path(), error);
    return !error && parent == folder;
}

}  // namespace Sonvia::Services

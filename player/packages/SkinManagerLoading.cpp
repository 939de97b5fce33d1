// The Echoverse manager: reading packages and loading one as the current Echoverse.
#include "SkinManager.h"

#include "CipherError.h"
#include "FileSystemPath.h"
#include "ManifestNames.h"
#include "MotionStreamHandler.h"
#include "PackageError.h"
#include "PackageKeys.h"
#include "SkinEventArgs.h"
#include "ManifestStreamHandler.h"
#include "SkinLoad.h"
#include "SkinLocations.h"
#include "SkinManagerHost.h"
#include "VisualStreamHandler.h"
#include "ZipContainer.h"

#include "Library.h"
#include "LibrarySession.h"
#include "engine/Engine.h"

#include "manager/ListImportQueue.h"

#include "core/CoreImp.h"
#include "errors/SkinException.h"
#include "helpers/JobProgress.h"
#include "helpers/KeepAside.h"
#include "helpers/LogText.h"
#include "helpers/RemoteTest.h"
#include "helpers/Utf8Text.h"
#include "services/LogManager.h"
#include "services/StatusManager.h"

#include <wx/stream.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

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
void OpenPackage(ZipContainer& container, const SkinManager::PackageOpening& open)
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
    return ReadPackageParts(path, manifest, thumbnail);
}

bool SkinManager::ReadPackageParts(const std::wstring& path, std::unique_ptr<SkinManifest>* manifest,
                                   std::vector<unsigned char>* thumbnail)
{
    ZipContainer container;
    container.Open(path);
    bool manifestFound = false;
    int found = 0;
    // Entries of exactly these names: "manifest.xml/x" is neither.
    for (std::wstring entry = container.GetNextEntry(); !entry.empty() && found < 2; entry = container.GetNextEntry()) {
        if (entry == ManifestHandlerName && manifest != nullptr && !manifestFound) {
            try {
                *manifest = IO::ManifestStreamHandler::ReadManifest(container);
            } catch (const Exception&) {
                // Names nothing, as a package without one.
                manifest->reset();
                return false;
            }
            manifestFound = *manifest != nullptr;
            ++found;
        } else if (entry == ThumbnailHandlerName && thumbnail != nullptr) {
            if (!SkinLoad::ReadEntryBytes(container, MaxThumbnailBytes, *thumbnail))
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
    return ReadLibraryPackageInfo(path, GetHandlerNames());
}

SkinPackageInfo SkinManager::ReadLibraryPackageInfo(const std::wstring& path, const HandlerNames& names)
{
    // Only a whole package is recorded.
    const std::wstring wrong = CheckPackage(path, names);
    if (!wrong.empty())
        throw Exception(L"Echoverse Manager: " + Helpers::LogLine(path) + L" is not recorded: " + wrong + L".");
    return ReadLibraryInfo(path);
}

SkinPackageInfo SkinManager::ReadLibraryInfo(const std::wstring& path)
{
    SkinPackageInfo info;
    std::unique_ptr<SkinManifest> manifest;
    info.hasManifest = ReadPackageParts(path, &manifest, &info.thumbnail) && manifest != nullptr;
    if (info.hasManifest)
        FillLibraryInfo(*manifest, info);
    return info;
}

void SkinManager::FillLibraryInfo(const SkinManifest& manifest, SkinPackageInfo& info)
{
    for (const wchar_t* name : {Names::Name, Names::Uuid, Names::Description, Names::Author, Names::OriginalUuid}) {
        const auto found = manifest.properties.find(name);
        if (found != manifest.properties.end())
            info.properties[Helpers::ToUtf8(name)] = found->second;
    }
    info.streamLocation = GetStreamLocation(manifest);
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
    // The reading of a load, done here: into the handlers' stages, then made theirs.
    SkinLoad load(path, GetHandlerNames(), NewStages());
    load.ReadEntries(container);
    ApplyRead(load, &container);
    std::unique_ptr<SkinManifest> manifest = load.TakeManifest();
    if (manifest) {
        manifest->FillRoomFromEngine();
        manifest->KeepRoomInRange();
    }
    return manifest;
}

SkinManager::HandlerStages SkinManager::NewStages() const
{
    HandlerStages stages;
    for (const auto& [name, handler] : mHandlers) {
        if (handler == nullptr || name == ManifestHandlerName)
            continue;
        if (std::unique_ptr<API::IStreamStage> stage = handler->NewStage())
            stages.emplace(name, std::move(stage));
    }
    return stages;
}

void SkinManager::ApplyRead(SkinLoad& load, ZipContainer* container, const std::function<void()>& beforeApply)
{
    const std::wstring& path = load.GetPath();
    std::vector<std::pair<API::IStreamHandler*, API::IStreamStage*>> staged;
    std::vector<std::pair<std::wstring, API::IStreamHandler*>> here;
    for (const auto& [name, handler] : mHandlers) {
        if (handler == nullptr || name == ManifestHandlerName)
            continue;
        if (API::IStreamStage* stage = load.FindStage(name))
            staged.emplace_back(handler, stage);
        else
            here.emplace_back(name, handler);
    }

    // What may fail comes first, each step undone when a later one fails:
    // a load refused leaves the stages' handlers (the engine's motion, the
    // visual folder) as they were.
    std::size_t taken = 0;
    const auto putBack = [&staged, &taken] {
        while (taken > 0) {
            --taken;
            staged[taken].first->PutBackStage(*staged[taken].second);
        }
    };
    try {
        for (; taken < staged.size(); ++taken)
            staged[taken].first->TakeStage(*staged[taken].second);
    } catch (const Exception& error) {
        putBack();
        throw SkinException(SkinLoad::FailureText(path, error.GetMessage()), 0);
    } catch (...) {
        putBack();
        throw;
    }

    // Handlers that read on this thread do it next: one that fails leaves
    // every handler with a stage as it was.
    if (!here.empty()) {
        ZipContainer opened;
        for (const auto& handler : here)
            handler.second->BeginRead();
        const auto fail = [&](const std::wstring& message) {
            for (const auto& handler : here)
                handler.second->EndRead();
            putBack();
            throw SkinException(SkinLoad::FailureText(path, message), 0);
        };
        try {
            if (container == nullptr) {
                opened.Open(path);
                container = &opened;
            }
            container->Rewind();
            for (std::wstring entry = container->GetNextEntry(); !entry.empty(); entry = container->GetNextEntry()) {
                std::wstring rest = entry;
                const std::wstring name = SplitEntryName(rest);
                const auto reader = std::find_if(here.begin(), here.end(),
                                                 [&name](const auto& handler) { return handler.first == name; });
                if (reader == here.end())
                    continue;
                void* result = reader->second->Read(rest, *container);
                // The thumbnail is shown from the library's copy, not kept here.
                if (name == ThumbnailHandlerName)
                    reader->second->DeleteReadResult(result);
            }
        } catch (const Exception& error) {
            fail(error.GetMessage());
        } catch (const std::exception& error) {
            fail(Helpers::FromUtf8(error.what()));
        }
        for (const auto& handler : here)
            handler.second->EndRead();
    }

    if (beforeApply) {
        try {
            beforeApply();
        } catch (...) {
            putBack();
            throw;
        }
    }
    for (std::size_t applied = 0; applied < staged.size(); ++applied) {
        try {
            staged[applied].first->ApplyStage(*staged[applied].second);
        } catch (const Exception& error) {
            // Those not made current yet go back at least.
            for (std::size_t left = staged.size(); left > applied; --left)
                staged[left - 1].first->PutBackStage(*staged[left - 1].second);
            throw SkinException(SkinLoad::FailureText(path, error.GetMessage()), 0);
        }
    }
}

bool SkinManager::IsReadableFormat(const SkinManifest& manifest)
{
    return manifest.GetReadVersion().IsCoveredBy(SkinManifest::GetFormatVersion(), false, false);
}

SkinManager::HandlerNames SkinManager::GetHandlerNames() const
{
    if (GetHandler(ManifestHandlerName) == nullptr)
        throw SkinException(L"Manifest handler not found", 0);
    HandlerNames names;
    for (const auto& [name, handler] : mHandlers) {
        if (handler != nullptr)
            names.emplace(name, handler->IsSingleEntry());
    }
    return names;
}

std::wstring SkinManager::EntryRefusal(const std::wstring& entry, const HandlerNames& names)
{
    std::wstring rest = entry;
    const auto handler = names.find(SplitEntryName(rest));
    // A handler of one entry reads that name only, one of a folder the names inside it.
    const bool inFolder = entry.find(L'/') != std::wstring::npos;
    if (handler == names.end() || (handler->second ? inFolder : !inFolder || rest.empty()))
        return L"it holds " + Helpers::LogQuoted(entry) + L", which is no part of an Echoverse";
    return std::wstring();
}

std::wstring SkinManager::CheckPackage(const std::wstring& path)
{
    return CheckPackage(path, GetHandlerNames());
}

std::wstring SkinManager::CheckPackage(const std::wstring& path, const HandlerNames& names, const IO::ReadWatch* watch)
{
    ZipContainer container;
    if (watch != nullptr)
        container.SetReadWatch(*watch);
    return OpenChecked(container, [&path](ZipContainer& opening) { opening.Open(path); }, names);
}

std::wstring SkinManager::CheckPackageFile(int descriptor)
{
    return CheckPackageFile(descriptor, GetHandlerNames());
}

std::wstring SkinManager::CheckPackageFile(int descriptor, const HandlerNames& names, const IO::ReadWatch* watch)
{
    ZipContainer container;
    if (watch != nullptr)
        container.SetReadWatch(*watch);
    return OpenChecked(container, [descriptor](ZipContainer& opening) { opening.Open(descriptor); }, names);
}

std::unique_ptr<SkinManifest> SkinManager::ReadWholePackage(const std::wstring& path, std::wstring& wrong,
                                                            const std::function<void()>& beforeRead)
{
    // The whole package is read before any handler reads a part of it: one
    // that is not whole is refused as a whole.
    ZipContainer container;
    wrong = OpenChecked(container, [&path](ZipContainer& opening) { opening.Open(path); }, GetHandlerNames());
    if (!wrong.empty())
        return nullptr;
    if (beforeRead)
        beforeRead();
    std::unique_ptr<SkinManifest> manifest = ReadPackageEntries(container, path);
    if (!manifest)
        throw SkinException(SkinLoad::FailureText(path, L"its manifest is gone"), 0);
    return manifest;
}

std::wstring SkinManager::OpenChecked(ZipContainer& container, const PackageOpening& open, const HandlerNames& names)
{
    const std::wstring refused = OpenForReading(container, open);
    return refused.empty() ? CheckOpenedPackage(container, names) : refused;
}

std::wstring SkinManager::OpenForReading(ZipContainer& container, const PackageOpening& open)
{
    try {
        OpenPackage(container, open);
    } catch (const IO::PackageRefused& error) {
        return error.Reason();
    } catch (const Exception&) {
        return L"it holds no archive that can be read (damaged, or made with another key)";
    } catch (const std::exception&) {
        return L"it holds no archive that can be read (damaged, or made with another key)";
    }
    return std::wstring();
}

std::wstring SkinManager::CheckOpenedPackage(ZipContainer& container)
{
    return CheckOpenedPackage(container, GetHandlerNames());
}

std::wstring SkinManager::CheckOpenedPackage(ZipContainer& container, const HandlerNames& names)
{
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
            wrong = EntryRefusal(entry, names);
            if (!wrong.empty())
                break;
            if (name == ManifestHandlerName) {
                if (manifest)
                    return L"it holds more than one manifest";
                manifest = IO::ManifestStreamHandler::ReadManifest(container);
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

// A load asked for, as the GUI thread follows it until its end.
struct SkinManager::PendingLoad {
    std::shared_ptr<Helpers::JobProgress> progress;
    PlayChoices::Echoverse asked{0, 0};
    bool playStream = false;
    std::function<void(bool)> done;
    bool ended = false;
    bool loaded = false;
};

namespace {

// The reading of a load on the load's thread: the status bar follows it, and
// a cancel or a close ends it at its next piece.
void ReadForLoad(SkinLoad& load, ListImportQueue::Link& link, Helpers::JobProgress& progress)
{
    // Every entry is read twice: by the check, then into the stages.
    const auto sized = [&progress](std::uint64_t bytes) { progress.SetTotal(2 * bytes); };
    IO::ReadWatch watch;
    watch.stopped = [&progress] { return progress.IsStopped(); };
    watch.read = [&link, &progress](std::uint64_t bytes) {
        if (progress.Advance(bytes)) {
            const int percent = progress.GetPercent();
            link.RunOnGuiThread([&progress, percent] { progress.ShowPercent(percent); });
        }
    };
    load.Read(watch, [&progress](const std::wstring& step) { progress.Step(step); }, sized);
}

}  // namespace

bool SkinManager::LoadSkin(std::wstring& path, bool checkChanges, bool playStream, std::function<void(bool)> done)
{
    const auto refused = [&done] {
        if (done)
            done(false);
        return false;
    };
    if (mLoading)
        return refused();
    if (Locations::IsWebAddress(path))
        return LoadWebSkin(path, checkChanges, playStream, std::move(done));
    // Asked for now: an Echoverse asked for before it does not load over it.
    const PlayChoices::Echoverse asked = AskEchoverse();
    if (checkChanges && CheckForChanges() != 0)
        return refused();
    {
        // Set before anything is fired, so that a subscriber or a message
        // loop running meanwhile cannot start a second load.
        FlagGuard loading(mLoading);
        if (mCreating)
            EndCreate(true);
    }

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
        return refused();
    }
    return StartLoad(path, playStream, asked, std::move(done));
}

void SkinManager::ReloadCurrentSkin()
{
    if (mLocation.empty())
        return;
    // A load under way sends the engine its motion once it is in; the one
    // being made current now has sent it already, for the sources before.
    if (mLoading) {
        mReloadAfterLoad = true;
        return;
    }
    if (!mPendingLoads.empty()) {
        mReloadUnlessLoaded = true;
        return;
    }
    if (CheckForChanges() != 0)
        return;
    {
        FlagGuard loading(mLoading);
        if (mCreating)
            EndCreate(true);
    }
    // The same Echoverse again: any other one asked for after it wins.
    StartLoad(mLocation, false, PlayChoices::Echoverse{0, mHost.GetEchoversesShown()}, nullptr);
}

bool SkinManager::StartLoad(const std::wstring& path, bool playStream, const PlayChoices::Echoverse& asked,
                            std::function<void(bool)> done)
{
    if (!mLoads || mLoads->IsClosing())
        mLoads = std::make_unique<ListImportQueue>([] { CoreImp::Get().ProcessPendingEvents(); }, L"Echoverse load");
    // What was asked for before is not wanted any more.
    StopPendingLoads();

    auto pending = std::make_shared<PendingLoad>();
    pending->progress = std::make_shared<Helpers::JobProgress>(
        L"Loading Echoverse \"" + Locations::FileNameOf(path) + L"\"", mLoads->GetStopFlag());
    pending->asked = asked;
    pending->playStream = playStream;
    pending->done = std::move(done);
    auto load = std::make_shared<SkinLoad>(path, GetHandlerNames(), NewStages());
    mPendingLoads.push_back(pending);
    pending->progress->Show();

    // The work holds the queue's link and the load, never the manager: a
    // close lets it go, and what it read goes with it on its own thread.
    std::shared_ptr<ListImportQueue::Link> link = mLoads->GetLink();
    std::shared_ptr<Helpers::JobProgress> progress = pending->progress;
    mLoads->Post([load, link, progress] { ReadForLoad(*load, *link, *progress); },
                 [this, load, pending] { FinishLoad(*load, pending); });
    return pending->loaded;
}

void SkinManager::ShowEchoverse()
{
    mHost.ShowEchoverse();
    StopPendingLoads();
}

PlayChoices::Echoverse SkinManager::AskEchoverse()
{
    const PlayChoices::Echoverse asked = mHost.AskEchoverse();
    StopPendingLoads();
    return asked;
}

void SkinManager::StopPendingLoads()
{
    // Not wanted any more: their reading ends at its next piece.
    for (const std::shared_ptr<PendingLoad>& pending : mPendingLoads)
        pending->progress->Cancel();
}

void SkinManager::EndLoads()
{
    // The reading under way stops and leaves nothing; no load ends after this.
    if (mLoads)
        mLoads->Close();
    for (const std::shared_ptr<PendingLoad>& pending : mPendingLoads) {
        pending->progress->Hide();
        pending->done = nullptr;
    }
    mPendingLoads.clear();
}

void SkinManager::FinishLoad(SkinLoad& load, const std::shared_ptr<PendingLoad>& pending)
{
    mPendingLoads.erase(std::remove(mPendingLoads.begin(), mPendingLoads.end(), pending), mPendingLoads.end());
    pending->progress->Hide();
    std::function<void(bool)> done = std::move(pending->done);
    pending->done = nullptr;
    pending->ended = true;
    try {
        if (pending->progress->IsStopped())
            LogManager::GetInstance()->LogDebug(L"Echoverse Manager: the load of " + load.GetPath() + L" was stopped.");
        else
            pending->loaded = ApplyLoad(load, *pending);
    } catch (...) {
        if (done)
            done(false);
        throw;
    }
    if (done)
        done(pending->loaded);
    // The engine's sources changed while it was read or made current, and
    // what is current now has not sent its motion for them.
    const bool reload = mReloadAfterLoad || (mReloadUnlessLoaded && !pending->loaded);
    if (pending->loaded)
        mReloadUnlessLoaded = false;
    mReloadAfterLoad = false;
    if (reload && mPendingLoads.empty()) {
        mReloadUnlessLoaded = false;
        ReloadCurrentSkin();
    }
}

bool SkinManager::ApplyLoad(SkinLoad& load, PendingLoad& pending)
{
    // Another Echoverse was loaded, cleared or asked for since: it stays. One
    // being made current runs what it fires: none is made current inside it.
    if (pending.asked.shown != mHost.GetEchoversesShown() || mLoading)
        return false;
    const std::wstring& path = load.GetPath();
    if (!load.GetWrong().empty()) {
        LogManager::GetInstance()->LogError(L"Echoverse Manager: " + path + L" cannot be read: " + load.GetWrong() + L".");
        OnUnreadablePackage(path, load.GetWrong());
        return false;
    }
    const auto tell = [](const std::wstring& failure) {
        LogManager::GetInstance()->LogError(L"Echoverse Manager: " + failure);
        if (StatusManager* status = CoreImp::Get().GetStatusManager())
            status->ShowMessage(failure);
        return false;
    };
    if (!load.GetFailure().empty())
        return tell(load.GetFailure());

    FlagGuard loading(mLoading);
    std::unique_ptr<SkinManifest> manifest = load.TakeManifest();
    if (!manifest)
        return tell(SkinLoad::FailureText(path, L"its manifest is gone"));
    // Whatever may refuse the load comes before anything of it is current,
    // the engine's motion and room, the visual folder and the manifest.
    try {
        ApplyRead(load, nullptr, [this, &load, &path] {
            if (Locations::FileNameOf(path) != SceneTemplateFile) {
                Library& library = TheLibrary();
                LibrarySession session(library);
                try {
                    library.AddSkin(path, L"", load.GetInfo());
                } catch (const Exception& error) {
                    throw SkinException(L"Error loading Echoverse: " + Helpers::LogLine(path) +
                                            L" cannot be recorded in the library (" + error.GetMessage() +
                                            L").\nThe file was left as it is.",
                                        0);
                }
            }
            // Nothing refuses it any more: the engine lets the motion before it go.
            FireEvent(PreLoad, L"", path, nullptr);
        });
    } catch (const SkinException& error) {
        return tell(error.GetMessage());
    }
    // Read away from the engine: the room it does not give is the engine's now.
    manifest->FillRoomFromEngine();
    manifest->KeepRoomInRange();
    // The new manifest becomes current only once every entry was read.
    mManifest = std::move(manifest);
    mLocation = path;
    mName = mManifest->properties[Names::Name];

    if (Engine* engine = CoreImp::Get().GetEngine()) {
        engine->SetRoomEnvironment(mManifest->roomValue);
        engine->SetRoomIntensity(mManifest->intensityValue);
    }
    // Its stream plays only when nothing else was chosen to play since.
    if (pending.playStream) {
        const std::wstring stream = GetStreamLocation(*mManifest);
        if (!stream.empty() && mHost.TakeChoice(pending.asked.choice))
            mHost.PlayWebLocation(stream, path, L"");
    }
    FireEvent(Loaded, mName, mLocation, mManifest.get());
    return true;
}

bool SkinManager::LoadWebSkin(std::wstring& path, bool checkChanges, bool playStream, std::function<void(bool)> done)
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
    const PlayChoices::Echoverse asked = AskEchoverse();
    mHost.FetchSkin(location, L"", [this, location, checkChanges, playStream, asked, outcome, index,
                                    done = std::move(done)](const Helpers::FetchedFile& fetched) {
        if (StatusManager* status = CoreImp::Get().GetStatusManager())
            status->ClearStatus(index);
        if (!Locations::IsFile(fetched.path)) {
            OnWebSkinMissing(location, fetched, asked);
            if (done)
                done(false);
            return;
        }
        FollowLocalCopy(location, fetched.path);
        if (!outcome->returned) {
            outcome->local = fetched.path;
            std::wstring local = fetched.path;
            outcome->loaded = LoadSkin(local, checkChanges, playStream, done);
        } else if (mHost.TakeEchoverse(asked)) {
            LoadFetched(fetched.path, checkChanges, playStream, done);
        } else if (done) {
            done(false);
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

void SkinManager::LoadFetched(const std::wstring& local, bool checkChanges, bool playStream,
                              std::function<void(bool)> done)
{
    std::wstring path = local;
    try {
        LoadSkin(path, checkChanges, playStream, std::move(done));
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

// The Echoverse manager: life cycle, handler registry, choice of an Echoverse,
// the default Echoverse and its options, creation mode and the events.
#include "SkinManager.h"

#include "SkinEventArgs.h"
#include "SkinLoad.h"
#include "SkinLocations.h"
#include "SkinManagerHost.h"
#include "VisualStreamHandler.h"
#include "ZipContainer.h"

#include "Library.h"
#include "LibrarySession.h"

#include "manager/ListImportQueue.h"

#include "core/CoreImp.h"
#include "errors/SkinException.h"
#include "helpers/JobProgress.h"
#include "helpers/RandomInRange.h"
#include "helpers/Utf8Text.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/LogManager.h"
#include "services/PathManager.h"
#include "settings/PropertyCollection.h"
#include "settings/PropertyEventArgs.h"

#include <cerrno>
#include <climits>
#include <cwchar>

namespace Sonvia::Services {

using IO::SkinManifest;

namespace {

// One collection for the manager's options when the program has none (tests of parts).
PropertyCollection& DetachedOptions()
{
    // Lives until the program ends and is shared by all managers that run without a configuration.
    static PropertyCollection options(L"options");
    return options;
}

}  // namespace

// Passes a change of the options on to the owner, and does nothing before Initialize has set one.
// The arguments are cast unchecked, so this handler may be subscribed only to events that carry
// PropertyEventArgs.
int SkinManager::OnOptionsUpdateHandler::Invoke(API::IBase*, API::IEventArgs* args)
{
    if (mOwner != nullptr)
        mOwner->OnOptionsUpdate(static_cast<PropertyEventArgs*>(args));
    return 0;
}

SkinManager::SkinManager(SkinManagerHost& host) : mHost(host) {}

// Close ends the loads too; this covers a manager that goes without it.
SkinManager::~SkinManager()
{
    EndLoads();
}

// ---- life cycle ----------------------------------------------------------------------

int SkinManager::RemoveLeftStages(const PathManager& paths)
{
    // Stages lie beside the visual folder, so without that folder there is nowhere to look.
    if (paths.GetVisualFolder().empty())
        return 0;
    const int left = IO::VisualStreamHandler::RemoveStages(paths.GetVisualFolder(), paths.GetUserDataFolder(),
                                                           IO::VisualStreamHandler::StagesOf::EveryRun);
    if (left > 0)
        LogManager::GetInstance()->LogError(L"Echoverse Manager: removed " + std::to_wstring(left) +
                                            L" folder(s) of a load that did not end, left beside the visual folder.");
    return left;
}

// The owner is set before subscribing, so that no event finds it missing. The options then hold
// the address of a member of this object: Close must undo the subscription while both are still
// alive.
void SkinManager::Initialize()
{
    mOptionsHandler.mOwner = this;
    ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration();
    mOptions = configuration != nullptr ? &configuration->GetOptions() : &DetachedOptions();
    mOptions->Changed.Subscribe(&mOptionsHandler);
    mManifest = std::make_unique<SkinManifest>();
    mCreating = false;
}

void SkinManager::Close()
{
    // Loads are ended before their folders are removed, so that none is still pending when its
    // stage goes.
    EndLoads();
    // The program may end before the thread of a load under way does: what
    // it made goes now, and it makes nothing more.
    RemoveLoadStages();
    if (mOptions != nullptr)
        mOptions->Changed.Unsubscribe(&mOptionsHandler);
    // A second Close then skips the unsubscription, and SkinOptions falls back to the detached
    // collection.
    mOptions = nullptr;
}

void SkinManager::RemoveLoadStages()
{
    const PathManager* paths = CoreImp::Get().GetPathManager();
    if (paths == nullptr || paths->GetVisualFolder().empty())
        return;
    IO::VisualStreamHandler::RemoveStages(paths->GetVisualFolder(), paths->GetUserDataFolder(),
                                          IO::VisualStreamHandler::StagesOf::ThisRun);
}

// ---- handler registry ---------------------------------------------------------------------

void SkinManager::RegisterHandler(const std::wstring& name, API::IStreamHandler* handler)
{
    // A name is never silently taken over: the old handler must be unregistered first. The pointer
    // is kept as given and is not deleted on removal, so the handler stays its maker's to free.
    if (mHandlers.find(name) != mHandlers.end())
        throw SkinException(L"A handler is already registered for: " + name, 0);
    mHandlers[name] = handler;
}

// An unknown name throws, but a name registered with a null handler returns null.
API::IStreamHandler* SkinManager::GetHandler(const std::wstring& name) const
{
    const auto found = mHandlers.find(name);
    if (found == mHandlers.end())
        throw SkinException(L"The handler " + name + L" does not exist", 0);
    return found->second;
}

void SkinManager::UnregisterHandler(const std::wstring& name)
{
    const auto found = mHandlers.find(name);
    // Tested first, so that a wrong name throws before any pending load is stopped.
    if (found == mHandlers.end())
        throw SkinException(L"The handler " + name + L" does not exist", 0);
    // A load read for the handlers there were is made current into none: the
    // window that registered them is going.
    StopPendingLoads();
    mHandlers.erase(found);
}

// Cuts at the first slash: "a/b/c.png" returns "a" and leaves "b/c.png" in `entry`. A name without
// a slash is returned whole and stays in `entry` as well, which is how single entries such as the
// manifest name their own handler.
std::wstring SkinManager::SplitEntryName(std::wstring& entry)
{
    const size_t separator = entry.find(L'/');
    if (separator == std::wstring::npos)
        return entry;
    const std::wstring handler = entry.substr(0, separator);
    entry.erase(0, separator + 1);
    return handler;
}

void SkinManager::BeginReadAll()
{
    // Names registered with a null handler are passed over, here and in EndReadAll.
    for (const auto& [name, handler] : mHandlers) {
        if (handler != nullptr)
            handler->BeginRead();
    }
}

void SkinManager::EndReadAll()
{
    for (const auto& [name, handler] : mHandlers) {
        if (handler != nullptr)
            handler->EndRead();
    }
}

// ---- choice ---------------------------------------------------------------------------------

void SkinManager::SetUnmatchedSongsMode(int mode)
{
    // Kept within 0 to 2: -1 becomes 0 and 5 becomes 2. OnOptionsUpdate sets the field directly
    // and does not pass through here.
    mUnmatchedSongsMode = mode < 0 ? 0 : (mode > 2 ? 2 : mode);
}

std::wstring SkinManager::GetRandomSkinLocation()
{
    Library& library = TheLibrary();
    // Declared before the table, so it outlives it: locals are destroyed in reverse order.
    LibrarySession session(library);
    CppSQLite3Table skins = library.GetSkinTable();
    // An empty library has nothing to choose from.
    if (skins.numRows() == 0)
        return std::wstring();
    skins.setRow(RandomInRange(0, skins.numRows()));
    return Helpers::FromUtf8(skins.getStringField("LOCATION", ""));
}

// Mode 0 picks at random and 1 takes the default. Any other number, negative ones from the options
// included, keeps the current location, which is empty after ClearSkin.
std::wstring SkinManager::GetSkinForUnmatchedSong()
{
    switch (mUnmatchedSongsMode) {
    case 0:
        return GetRandomSkinLocation();
    case 1:
        return GetDefaultSkin();
    default:
        return mLocation;
    }
}

// ---- the default Echoverse and the options ---------------------------------------------------------

PropertyMap* SkinManager::SkinOptions() const
{
    // Before Initialize and after Close there are no program options, and the detached collection
    // answers instead, so callers need no null test for mOptions.
    PropertyCollection& options = mOptions != nullptr ? *mOptions : DetachedOptions();
    return options.GetSection(L"skins");
}

std::wstring SkinManager::GetDefaultSkin() const
{
    return SkinOptions()->Get(L"DefaultSkin");
}

void SkinManager::SetDefaultSkin(const std::wstring& path)
{
    // A path that is not a regular file is ignored without an error, and the default set before
    // stays.
    if (IO::SkinLocations::IsFile(path))
        SkinOptions()->Set(L"DefaultSkin", path);
}

// Finds the default package that comes with the program, copies it into the skins folder, records
// it in the library and makes it the default. It throws when the package is not there.
void SkinManager::InstallDefaultSkin()
{
    PathManager* paths = CoreImp::Get().GetPathManager();
    std::wstring source = DefaultSkinFile;
    // A relative name is looked up in the application data folder; without a path manager it is
    // used as it stands.
    if (paths != nullptr && source.front() != L'/')
        source = paths->GetApplicationDataFolder() + paths->GetSeparator() + source;
    if (!IO::SkinLocations::IsFile(source))
        throw Exception(L"Default Echoverse not found");

    std::wstring target = source;
    PathManager::GetPathInFolder(target, SkinsFolder());
    // When both paths are equal the file is already in its place, so nothing is copied and it is
    // only recorded.
    if (target != source) {
        // Read whole and written through a new file renamed into place, so a
        // link planted in the skins folder is replaced, never followed.
        const std::vector<unsigned char> bytes = IO::ZipContainer::ReadFile(source);
        // Tested before writing, so that an empty read never replaces a good target.
        if (bytes.empty())
            throw Exception(L"Default Echoverse not found");
        IO::ZipContainer::WriteFile(target, bytes.data(), bytes.size());
        if (paths != nullptr)
            paths->OnFileCopied(target);
    }
    // Recorded first: if this throws, the default is left unchanged.
    AddSkin(target, L"");
    SetDefaultSkin(target);
}

// Works in both directions: Reason 0 takes the mode from the options into the manager, Reason 1
// writes the manager's values back. Other reasons do nothing.
void SkinManager::OnOptionsUpdate(PropertyEventArgs* args)
{
    if (args == nullptr)
        return;
    PropertyMap* skins = SkinOptions();
    if (args->Reason == 0) {
        // Not clamped: a stored mode beyond 2 acts as 2.
        const std::wstring text = skins->Get(L"UnmatchedSongs");
        // wcstol sets errno on overflow but never clears it, so an old ERANGE would be taken for a
        // new one.
        errno = 0;
        long value = std::wcstol(text.c_str(), nullptr, 10);
        // Where long is wider than int, a number can fit the first but not the second:
        // "3000000000" becomes INT_MAX instead of wrapping to a negative value. Text without a
        // number gives 0, the random choice.
        if (errno == ERANGE || value > INT_MAX || value < INT_MIN)
            value = value < 0 ? INT_MIN : INT_MAX;
        mUnmatchedSongsMode = static_cast<int>(value);
    } else if (args->Reason == 1) {
        skins->Set(L"UnmatchedSongs", std::to_wstring(static_cast<long>(mUnmatchedSongsMode)));
        const std::wstring current = GetDefaultSkin();
        // With no default stored yet, the one shipped is installed, and InstallDefaultSkin stores
        // the option itself.
        if (current.empty())
            InstallDefaultSkin();
        else
            skins->Set(L"DefaultSkin", current);
    }
}

// ---- creation mode and the current Echoverse ------------------------------------------------------

int SkinManager::CheckForChanges()
{
    // A subscriber may do something that asks again while the event is still running. That inner
    // call gets 0, "go on", instead of firing the event a second time.
    if (mCheckingChanges)
        return 0;
    mCheckingChanges = true;
    SkinEventArgs args(L"", L"", nullptr);
    try {
        ChangesCheck.Fire(&args, false);
    } catch (...) {
        // Without this reset, one throwing subscriber would make every later check return 0
        // unasked.
        mCheckingChanges = false;
        throw;
    }
    mCheckingChanges = false;
    return args.Flag;
}

void SkinManager::BeginCreate(bool notify)
{
    ShowEchoverse();
    // Set before the event, so that a subscriber already finds creation mode on; EndCreate clears
    // it before its event in the same way.
    mCreating = true;
    if (notify)
        FireEvent(CreationStarted, mName, mLocation, mManifest.get());
}

void SkinManager::EndCreate(bool notify)
{
    mCreating = false;
    if (notify)
        FireEvent(CreationEnded, mName, mLocation, mManifest.get());
}

void SkinManager::ClearSkin()
{
    ShowEchoverse();
    // Creation ends while name, location and manifest are still the old ones, so CreationEnded
    // carries them; only then are they cleared.
    if (mCreating)
        EndCreate(true);
    mLocation.clear();
    mName.clear();
    // The old manifest is deleted here, so pointers to it taken from earlier events are no longer
    // valid. The Cleared event passes null, though an empty manifest is in place.
    mManifest = std::make_unique<SkinManifest>();
    FireEvent(Cleared, L"", L"", nullptr);
}

void SkinManager::FireEvent(SnEvent& event, const std::wstring& name, const std::wstring& location,
                            SkinManifest* manifest)
{
    // The arguments live on the stack for this one call; a subscriber that needs them later must
    // copy what it wants.
    SkinEventArgs args(name, location, manifest);
    event.Fire(&args, false);
}

// ---- the core's services -----------------------------------------------------------------------------

Library& SkinManager::TheLibrary() const
{
    // Fetched anew at each call and never null for the caller: a missing library throws instead.
    Library* library = CoreImp::Get().GetLibrary();
    if (library == nullptr)
        throw SkinException(L"Echoverse Manager: the library is not available.", 0);
    return *library;
}

std::wstring SkinManager::SkinsFolder() const
{
    PathManager* paths = CoreImp::Get().GetPathManager();
    // Empty without a path manager.
    return paths != nullptr ? paths->GetSkinsFolder() : std::wstring();
}

}  // namespace Sonvia::Services

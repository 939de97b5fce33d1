/*
 * Scans the module folder, registers libraries that pass verification as factories, and creates,
 * tracks and destroys modules through them. Registration opens a library just long enough to copy
 * its details; CreateModule opens it again through GetFunction, and it stays loaded until the
 * factory's module count is back at 0. To give a module a fixed id, call LoadModule first: it
 * returns the factory id and pins the module id, which CreateModule then uses up. The tables are
 * not locked here, so callers must not change them from several threads at once.
 */
#include "CModuleManager.h"

#include "CDirector.h"
#include "CFileAppender.h"
#include "CLogManager.h"
#include "FileSystemPath.h"
#include "IConfiguration.h"
#include "KovaErrors.h"
#include "KovaLog.h"
#include "LibraryNames.h"

#include <algorithm>
#include <dirent.h>

namespace {
// These plain functions match the function pointer the iterators use to read an entry's id for
// filtering.
int proxyMid(CModuleProxy* proxy)
{
    return proxy->GetMID();
}
int factoryId(CModuleFactory* factory)
{
    return factory->GetFactoryID();
}
}  // namespace

std::vector<std::string> DirectoryContentsAtPath(const std::string& path)
{
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list, so the module search simply finds
    // nothing.
    if (DIR* folder = opendir(path.c_str())) {
        while (dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(folder);
    }
    // Byte order, so factory ids are the same on every machine.
    std::sort(names.begin(), names.end());
    return names;
}

CModuleManager::CModuleManager()
    : mProxyIterator(&mModules, &proxyMid), mInfoIterator(&mModules, &proxyMid), mFactoryIterator(&mFactories, &factoryId)
{
}

CModuleManager::~CModuleManager()
{
    // The ids are copied first because DestroyModule erases from mModules, which would invalidate
    // a running loop over it.
    std::vector<int> mids;
    for (const auto& entry : mModules)
        mids.push_back(entry.first);
    for (int mid : mids) {
        // One module that fails to go must not keep the others from being destroyed, nor let an
        // exception out of the destructor.
        try {
            DestroyModule(mid);
        } catch (...) {
        }
    }
    mModules.clear();
    // Factories go after the modules, since deleting a factory drops the library that holds its
    // modules' code.
    for (auto& entry : mFactories)
        delete entry.second;
    mFactories.clear();
    mSavedModules.clear();
}

// ---- factories --------------------------------------------------------------

int CModuleManager::Refresh()
{
    return FindModuleLibraries();
}

// Returns how many libraries were registered. One that fails verification is skipped, but one that
// does not open throws out of CreateModuleFactory and ends the search.
int CModuleManager::FindModuleLibraries()
{
    kova::log::Debug(L"Searching for modules...");
    const std::wstring folder = CDirector::GetInstance()->GetConfiguration()->GetPaths().ModulePath;
    int count = 0;
    for (const std::string& name : DirectoryContentsAtPath(sonvia::PathBytes(folder))) {
        const size_t dot = name.find_last_of('.');
        // "a.b.so" yields "so"; a name without a dot is compared whole.
        const std::string suffix = dot == std::string::npos ? name : name.substr(dot + 1);
        if (suffix != sonvia::libraries::kModuleSuffix)
            continue;
        // No separator is added, so ModulePath has to end with one.
        const std::wstring path = folder + sonvia::PathText(name);
        if (CreateModuleFactory(new CLibraryProxy(path)))
            ++count;
    }
    return count;
}

// Gives the lowest free id from 1: with 1 and 2 taken, 3. This leaves 0 free to mean "no factory"
// in LoadModule and "no filter" in the iterators.
int CModuleManager::GenerateFactoryID()
{
    int id = 1;
    while (mFactories.count(id) != 0)
        ++id;
    return id;
}

// Requires all three entry points, an accepted version and a non-empty name. The texts in info may
// lie in the library's memory, so they must be copied before it is closed.
bool CModuleManager::VerifyModuleLibrary(CLibraryProxy* library, SModuleFactoryInfo& info)
{
    auto checkVersion = reinterpret_cast<CheckVersionFunction>(library->GetFunction("CheckVersion"));
    auto registerModule = reinterpret_cast<RegisterModuleFunction>(library->GetFunction("RegisterModule"));
    auto createModule = reinterpret_cast<CreateModuleFunction>(library->GetFunction("CreateModule"));
    const std::wstring& name = library->GetLibraryName();
    if (checkVersion == nullptr) {
        kova::log::Error(L"Could not locate the CheckVersion() function for library=" + name);
        return false;
    }
    if (registerModule == nullptr) {
        kova::log::Error(L"Could not locate the RegisterModule() function for library=" + name);
        return false;
    }
    if (createModule == nullptr) {
        kova::log::Error(L"Could not locate the CreateModule() function for library=" + name);
        return false;
    }
    if (!checkVersion())
        return false;
    // Cleared first, so a field the library leaves unset is null and can be tested.
    info = SModuleFactoryInfo{nullptr, nullptr, nullptr};
    registerModule(&info);
    if (info.name == nullptr || info.name[0] == L'\0') {
        kova::log::Error(L"Module was not given a name, in library " + name);
        return false;
    }
    return true;
}

// Takes ownership of the pointer at once, so it is freed on every path. Throws when the library
// does not open, and returns false when it is not a usable module library.
bool CModuleManager::CreateModuleFactory(CLibraryProxy* libraryPointer)
{
    std::unique_ptr<CLibraryProxy> library(libraryPointer);
    const int id = GenerateFactoryID();
    if (!library->Open())
        throw kova::error::modules::module_create_failed(id, library->GetLibraryName());
    SModuleFactoryInfo info{nullptr, nullptr, nullptr};
    if (!VerifyModuleLibrary(library.get(), info)) {
        library->Close();
        return false;
    }
    // The factory copies the texts while the library is still open; a missing description or date
    // becomes an empty string.
    auto* factory = new CModuleFactory(id, info.name, info.description != nullptr ? info.description : L"",
                                       info.date != nullptr ? info.date : L"", std::move(library));
    mFactories[id] = factory;
    kova::log::Debug(L"Created module factory: ID=" + std::to_wstring(id) + L", Name=" + factory->GetModuleName());
    // Closed until a module is needed; GetFunction opens it again.
    factory->GetLibrary()->Close();
    return true;
}

IInfoIterator<CModuleFactory*>* CModuleManager::GetModuleFactoryIterator(int filter)
{
    mFactoryIterator.SetFilter(filter);
    mFactoryIterator.First();
    return &mFactoryIterator;
}

IInfoIterator<IModuleFactoryInfo*>* CModuleManager::GetModuleFactoryInfoIterator(int filter)
{
    // Sets the filter and rewinds the iterator that the adapter forwards to, so this also restarts
    // a walk begun with GetModuleFactoryIterator.
    GetModuleFactoryIterator(filter);
    return &mFactoryAdapter;
}

// ---- modules ----------------------------------------------------------------

int CModuleManager::LoadModule(int mid, const std::wstring& libraryFileName)
{
    for (const auto& entry : mFactories) {
        if (entry.second->GetLibraryName() == libraryFileName) {
            // There is one pin per library name and emplace keeps an existing one, so call
            // CreateModule before loading the same library again.
            mSavedModules.emplace(libraryFileName, mid);
            return entry.first;
        }
    }
    kova::log::Error(L"Could not find the module library, " + libraryFileName);
    return 0;
}

bool CModuleManager::IsModuleIdSaved(int mid)
{
    for (const auto& entry : mSavedModules) {
        if (entry.second == mid)
            return true;
    }
    return false;
}

// Uses the pinned id if there is one and it is free, otherwise the lowest id neither live nor
// pinned. With modules 1 and 2 live and 3 pinned for another library, the result is 4.
int CModuleManager::GenerateModuleID(const std::wstring& libraryFileName)
{
    auto pinned = mSavedModules.find(libraryFileName);
    if (pinned != mSavedModules.end()) {
        const int mid = pinned->second;
        // A pin serves one module, so it is removed even when its id turns out to be taken.
        mSavedModules.erase(pinned);
        // A pin that a live module already holds cannot be honoured.
        if (mModules.count(mid) == 0)
            return mid;
    }
    int mid = 1;
    while (mModules.count(mid) != 0 || IsModuleIdSaved(mid))
        ++mid;
    return mid;
}

bool CModuleManager::IsModuleNameUnique(const std::wstring& name)
{
    for (const auto& entry : mModules) {
        if (entry.second->GetName() == name)
            return false;
    }
    return true;
}

// Sets mid before the steps that can fail later. An empty name is built from the module name and
// id, so "Mixer" with id 3 becomes "Mixer_3".
void CModuleManager::CreateModule(int factoryIdValue, int& mid, std::wstring name)
{
    auto found = mFactories.find(factoryIdValue);
    if (found == mFactories.end())
        throw kova::error::modules::invalid_factory_id(factoryIdValue);
    CModuleFactory* factory = found->second;
    mid = GenerateModuleID(factory->GetLibraryName());
    if (name.empty())
        name = factory->GetModuleName() + L"_" + std::to_wstring(mid);

    CLogger* logger = CLogManager::Instance()->CreateLogger(mid, name);
    logger->AddAppender(new CFileAppender(2, name));

    auto create = reinterpret_cast<CreateModuleFunction>(factory->GetLibrary()->GetFunction("CreateModule"));
    // Counted before the call; if no module results, the count is taken back and the library
    // closed when no other module uses it.
    ++factory->mModuleCount;
    IModuleBase* module = create != nullptr ? create(mid) : nullptr;
    if (module == nullptr) {
        if (--factory->mModuleCount == 0)
            factory->GetLibrary()->Close();
        CLogManager::Instance()->CloseLogger(mid);
        throw kova::error::modules::factory_create_failed(factoryIdValue);
    }
    auto* proxy = new CModuleProxy(module, std::make_unique<CModuleInfo>(mid, factoryIdValue, name));
    mModules[mid] = proxy;

    // Listeners run after the module is in the table but before its Create.
    ModuleEventArgs args(mid);
    mModuleAdded.Fire(&args);

    // When Create fails the module stays registered under mid, and DestroyModule is what removes
    // it.
    if (proxy->Create() != 0)
        throw kova::error::modules::module_create_failed(factoryIdValue, name);
}

void CModuleManager::DestroyModule(int mid)
{
    auto found = mModules.find(mid);
    if (found == mModules.end() || found->second == nullptr)
        throw kova::error::modules::invalid_mid(mid);
    CModuleProxy* proxy = found->second;
    // Looked up now because the factory id comes from the proxy, which is deleted below.
    auto factory = mFactories.find(proxy->GetFactoryID());

    // Fired while the module is still alive and can be found by its id.
    ModuleEventArgs args(mid);
    mModuleRemoved.Fire(&args);
    proxy->DestroyAndClose();
    // Deleted before the library may be closed, because the module's destructor is code in that
    // library.
    delete proxy;
    if (factory != mFactories.end() && --factory->second->mModuleCount == 0)
        factory->second->GetLibrary()->Close();
    mModules.erase(mid);
    CLogManager::Instance()->CloseLogger(mid);
}

CModuleProxy* CModuleManager::GetModule(int mid)
{
    auto found = mModules.find(mid);
    return found != mModules.end() ? found->second : nullptr;
}

IInfoIterator<CModuleProxy*>* CModuleManager::GetModuleProxyIterator(int filter)
{
    // There is one shared iterator, so a new call restarts a walk still in progress. Module info
    // walks use their own and are not disturbed.
    mProxyIterator.SetFilter(filter);
    mProxyIterator.First();
    return &mProxyIterator;
}

IInfoIterator<IModuleInfo*>* CModuleManager::GetModuleInfoIterator(int filter)
{
    mInfoIterator.SetFilter(filter);
    mInfoIterator.First();
    return &mInfoAdapter;
}

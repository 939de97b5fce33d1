/*
 * Works out the engine's folders and passes the graph's load calls on to the managers. The
 * constructor derives a full set of folders from the application folder, then SetPaths replaces
 * just those the caller names. The record is static, so it can still be read after the manager is
 * gone. LoadModule, LoadPort and LoadParameter find their managers through the director, so it
 * must be initialized before they are called.
 */
#include "CConfigManager.h"

#include "CDirector.h"
#include "CModuleManager.h"
#include "CParameterManager.h"
#include "CPortManager.h"
#include "FileSystemPath.h"
#include "TextConversions.h"

#include <cstdio>
#include <unistd.h>

EnginePaths CConfigManager::mPaths;
bool CConfigManager::bIsSaved = true;

namespace {

// The folder of the running executable, for a caller that names no App folder.
std::wstring executableFolder()
{
    char buffer[4096];
    // readlink writes no terminating NUL, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return L"./";
    std::string path(buffer, static_cast<size_t>(length));
    // Keeps the slash: /opt/app/engine becomes /opt/app/.
    path.erase(path.find_last_of('/') + 1);
    return sonvia::PathText(path);
}

}  // namespace

CConfigManager::CConfigManager(const EnginePaths& paths) : mSeparator(L"/")
{
    std::wstring app = paths.AppPath.empty() ? executableFolder() : paths.AppPath;
    // app is never empty here, so back() is valid. The folders below are appended straight to it
    // and rely on the trailing slash.
    if (app.back() != L'/')
        app += mSeparator;
    mPaths.AppPath = app;
    mPaths.KovaFilesPath = app + L"KOVA Files" + mSeparator;
    // The one folder that does not follow the application folder; a caller moves it by naming a
    // LogPath in SetPaths.
    mPaths.LogPath = L"/var/log/sonvia" + mSeparator;
    mPaths.ModuleFilesPath = app + L"Module Files" + mSeparator;
    mPaths.ModulePath = app + L"Modules" + mSeparator;
    mPaths.ModuleUtilitiesPath = app + L"Module Utilities" + mSeparator;
    mPaths.PortPath = app + L"ports" + mSeparator;
    mPaths.TempPath = app + L"temp" + mSeparator;
    mFileName = L"untitled";
}

EnginePaths CConfigManager::GetPaths()
{
    return mPaths;
}

void CConfigManager::SetPaths(const EnginePaths& paths)
{
    // An empty entry means keep the stored folder. The separator is added without a check, so pass
    // folders without one: /data/temp is stored as /data/temp/.
    auto apply = [this](std::wstring& stored, const std::wstring& given) {
        if (!given.empty())
            stored = given + mSeparator;
    };
    // Changing the application folder here does not move the folders derived from it earlier;
    // those change only if they are named as well.
    apply(mPaths.AppPath, paths.AppPath);
    apply(mPaths.KovaFilesPath, paths.KovaFilesPath);
    apply(mPaths.ModuleFilesPath, paths.ModuleFilesPath);
    apply(mPaths.ModuleUtilitiesPath, paths.ModuleUtilitiesPath);
    apply(mPaths.ModulePath, paths.ModulePath);
    apply(mPaths.PortPath, paths.PortPath);
    apply(mPaths.LogPath, paths.LogPath);
    apply(mPaths.TempPath, paths.TempPath);
}

int CConfigManager::Load(const wchar_t*)
{
    return 0;
}

int CConfigManager::Save(const wchar_t*)
{
    return 0;
}

const wchar_t* CConfigManager::GetFileName()
{
    // The pointer refers to the member's own text and goes stale when SetFileName is called or the
    // manager is destroyed.
    return mFileName.c_str();
}

void CConfigManager::SetUnsaved()
{
    bIsSaved = false;
}

bool CConfigManager::IsSaved()
{
    return bIsSaved;
}

int CConfigManager::LoadModule(int mid, const std::wstring& libraryFileName)
{
    return CDirector::GetInstance()->GetModuleManager()->LoadModule(mid, libraryFileName);
}

int CConfigManager::LoadPort(int mid, int pid, const std::wstring& portName)
{
    return CDirector::GetInstance()->GetPortManager()->LoadPort(mid, pid, portName);
}

int CConfigManager::LoadParameter(int mid, int id, const std::wstring& name, const std::wstring& description,
                                  const std::vector<std::wstring>& items)
{
    return CDirector::GetInstance()->GetParameterManager()->LoadParameter(mid, id, name, description, items);
}

void CConfigManager::PrintPaths()
{
    auto print = [](const char* label, const std::wstring& folder) {
        // The narrow copy is a temporary that lives until printf returns, so its c_str() is valid
        // for the call.
        std::printf("%s = %s\n", label, sonvia::PathBytes(folder).c_str());
    };
    print("App Path", mPaths.AppPath);
    print("KOVA Files Path", mPaths.KovaFilesPath);
    print("Module Files Path", mPaths.ModuleFilesPath);
    print("Module Utilities Path", mPaths.ModuleUtilitiesPath);
    print("Module Path", mPaths.ModulePath);
    print("Port Path", mPaths.PortPath);
    print("Log Path", mPaths.LogPath);
    print("Temp Path", mPaths.TempPath);
}

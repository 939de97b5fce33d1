/*
 * Loads one dynamic library on demand with the POSIX dl calls and looks up its symbols. Pointers
 * from GetFunction lead into the loaded library, so they must not be used after Close.
 */
#include "CLibraryProxy.h"

#include "FileSystemPath.h"
#include "KovaLog.h"

#include <dlfcn.h>

CLibraryProxy::CLibraryProxy(const std::wstring& path) : mFullLibraryName(path)
{
    // "/opt/mods/a.so" gives "a.so"; a path without a slash is kept whole.
    const size_t slash = path.find_last_of(L'/');
    mLibraryName = slash == std::wstring::npos ? path : path.substr(slash + 1);
}

CLibraryProxy::~CLibraryProxy()
{
    if (mOpen)
        Close();
}

bool CLibraryProxy::Open()
{
    if (mOpen)
        return true;
    const std::string path = sonvia::PathBytes(mFullLibraryName);
    // RTLD_NOW resolves undefined symbols at load, so a missing dependency fails here and not
    // during a later call.
    mHandle = dlopen(path.c_str(), RTLD_NOW);
    if (mHandle == nullptr) {
        kova::log::Error(L"Could not open the library, " + mFullLibraryName);
        return false;
    }
    mOpen = true;
    return true;
}

int CLibraryProxy::Close()
{
    int result = 0;
    // Without a handle there is nothing to unload and the result is 0.
    if (mHandle != nullptr)
        result = dlclose(mHandle);
    mHandle = nullptr;
    mOpen = false;
    return result;
}

void* CLibraryProxy::GetFunction(const std::string& symbol)
{
    if (!mOpen && !Open())
        return nullptr;
    return dlsym(mHandle, symbol.c_str());
}

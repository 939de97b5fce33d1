#include "CLibraryProxy.h"

#include "KovaLog.h"
#include "TextConversions.h"

#include <dlfcn.h>

CLibraryProxy::CLibraryProxy(const std::wstring& path) : mFullLibraryName(path)
{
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
    // UTF-8, so a folder with a non-ASCII name still loads.
    const std::string path = Utf16ToUtf8(mFullLibraryName.data(), static_cast<int>(mFullLibraryName.size()));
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

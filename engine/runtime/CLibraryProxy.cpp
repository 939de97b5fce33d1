#include "CLibraryProxy.h"

#include "KovaLog.h"
#include "TextConversions.h"

#include <dlfcn.h>

CLibraryProxy::CLibraryProxy(const std::wstring& fullLibraryName)
    : mFullLibraryName(fullLibraryName)
{
    const auto slash = fullLibraryName.rfind(L'/');
    mLibraryName = slash == std::wstring::npos ? fullLibraryName : fullLibraryName.substr(slash + 1);
}

CLibraryProxy::~CLibraryProxy()
{
    if (mIsOpen)
        Close();
}

bool CLibraryProxy::Open()
{
    if (mIsOpen)
        return true;
    // Paths reach the C library as UTF-8, never cut to ASCII.
    const std::string path = Utf16ToUtf8(mFullLibraryName.c_str(), -1);
    mHandle = dlopen(path.c_str(), RTLD_NOW);
    if (mHandle == nullptr) {
        kova::log::Error(L"Could not open the library, " + mFullLibraryName);
        return false;
    }
    mIsOpen = true;
    return true;
}

int CLibraryProxy::Close()
{
    int result = 0;
    if (mHandle != nullptr)
        result = dlclose(mHandle);
    mHandle = nullptr;
    mIsOpen = false;
    return result;
}

void* CLibraryProxy::GetFunction(const std::string& symbol)
{
    if (!mIsOpen && !Open())
        return nullptr;
    return dlsym(mHandle, symbol.c_str());
}

#pragma once

#include <string>

// The engine's handle on one dynamic library file (module and port
// libraries). The library is loaded only between Open and Close.
class CLibraryProxy {
public:
    explicit CLibraryProxy(const std::wstring& fullLibraryName);
    virtual ~CLibraryProxy();
    CLibraryProxy(const CLibraryProxy&) = delete;
    CLibraryProxy& operator=(const CLibraryProxy&) = delete;

    bool Open();
    int Close();
    // Opens the library first when it is closed; null when the symbol is
    // missing or the library does not open.
    void* GetFunction(const std::string& symbol);

    const std::wstring& GetLibraryName() const { return mLibraryName; }
    const std::wstring& GetFullLibraryName() const { return mFullLibraryName; }
    bool IsOpen() const { return mIsOpen; }

private:
    std::wstring mFullLibraryName;
    std::wstring mLibraryName;
    void* mHandle = nullptr;
    bool mIsOpen = false;
};

#pragma once

#include <string>

// The engine's handle on one library file, opened and closed on demand.
class CLibraryProxy {
public:
    explicit CLibraryProxy(const std::wstring& path);
    virtual ~CLibraryProxy();
    CLibraryProxy(const CLibraryProxy&) = delete;
    CLibraryProxy& operator=(const CLibraryProxy&) = delete;

    bool Open();
    int Close();
    bool IsOpen() const { return mOpen; }
    // Opens the library first when it is closed; null when missing.
    void* GetFunction(const std::string& symbol);
    const std::wstring& GetLibraryName() const { return mLibraryName; }
    const std::wstring& GetFullLibraryName() const { return mFullLibraryName; }

private:
    std::wstring mFullLibraryName;
    std::wstring mLibraryName;
    void* mHandle = nullptr;
    bool mOpen = false;
};

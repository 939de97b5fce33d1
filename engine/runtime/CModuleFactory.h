/*
 * Pairs the texts a module library registered with the proxy that loads it, which the factory
 * owns. The library name is read from that proxy, so it must not be null.
 */
#pragma once

#include "CLibraryProxy.h"
#include "IModuleInfo.h"

#include <memory>
#include <string>

// One registered module library.
class CModuleFactory : public IModuleFactoryInfo {
public:
    CModuleFactory(int id, std::wstring name, std::wstring description, std::wstring date,
                   std::unique_ptr<CLibraryProxy> library);
    ~CModuleFactory() override;

    int GetFactoryID() override { return mId; }
    const std::wstring& GetLibraryName() override { return mLibrary->GetLibraryName(); }
    const std::wstring& GetModuleName() override { return mName; }
    const std::wstring& GetDescription() override { return mDescription; }

    CLibraryProxy* GetLibrary() { return mLibrary.get(); }
    // Modules made from this library; the module manager raises and lowers it, and closes the
    // library when it falls back to 0.
    int mModuleCount = 0;

private:
    int mId;
    std::wstring mName;
    std::wstring mDescription;
    std::wstring mDate;
    std::unique_ptr<CLibraryProxy> mLibrary;
};

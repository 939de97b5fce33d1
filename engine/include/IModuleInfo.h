#pragma once

#include <string>

// What the engine tells about a registered module library.
class IModuleFactoryInfo {
public:
    virtual ~IModuleFactoryInfo() = default;
    virtual int GetFactoryID() = 0;
    virtual const std::wstring& GetLibraryName() = 0;
    virtual const std::wstring& GetModuleName() = 0;
    virtual const std::wstring& GetDescription() = 0;
};

// What the engine tells about a live module.
class IModuleInfo {
public:
    virtual ~IModuleInfo() = default;
    virtual int GetMID() = 0;
    virtual int GetFactoryID() = 0;
    virtual const std::wstring& GetName() = 0;
    virtual void SetName(const std::wstring& name) = 0;
    virtual int GetState() = 0;
    virtual void SetState(int state) = 0;  // -2 to 2; other values are ignored
};

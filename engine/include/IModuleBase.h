#pragma once

#include "KovaExport.h"

// The interface of every module object. The engine calls it only through the
// module's proxy, under the module's own mutex. 0 means success.
class IModuleBase {
public:
    virtual ~IModuleBase() = default;
    virtual int Create() = 0;
    virtual int Destroy() = 0;
    virtual int InitializeRun() = 0;
    virtual int Run() = 0;
    virtual int ExitRun() = 0;
};

// Filled by a module library's RegisterModule; the texts belong to the library.
struct SModuleFactoryInfo {
    const wchar_t* name;
    const wchar_t* description;
    const wchar_t* date;
};

// The three entry points every module library exports (extern "C").
typedef bool (*CheckVersionFunction)();
typedef const wchar_t* (*RegisterModuleFunction)(SModuleFactoryInfo* info);
typedef IModuleBase* (*CreateModuleFunction)(int mid);

#define SONVIA_MODULE_ENTRY extern "C" __attribute__((visibility("default")))

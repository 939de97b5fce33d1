#pragma once

// The entry points every engine module library exports: CheckVersion,
// RegisterModule and CreateModule. A library holds one module class and
// names it once:
//
//   SONVIA_MODULE_LIBRARY(CReverbModule, L"ReverbModule",
//                         L"Filters L/R audio with an IIR reverb model", L"11/10/05")
#include "IModuleBase.h"
#include "KdxApi.h"

#define SONVIA_MODULE_LIBRARY(ModuleClass, moduleName, moduleDescription, moduleDate)  \
    SONVIA_MODULE_ENTRY bool CheckVersion()                                           \
    {                                                                                 \
        return KDX_CheckVersion(1, 0);                                                \
    }                                                                                 \
    SONVIA_MODULE_ENTRY const wchar_t* RegisterModule(SModuleFactoryInfo* info)       \
    {                                                                                 \
        info->name = moduleName;                                                      \
        info->description = moduleDescription;                                        \
        info->date = moduleDate;                                                      \
        return info->date;                                                            \
    }                                                                                 \
    SONVIA_MODULE_ENTRY IModuleBase* CreateModule(int mid)                            \
    {                                                                                 \
        return new ModuleClass(mid);                                                  \
    }

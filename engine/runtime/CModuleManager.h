/*
 * Declares the tables that tie module libraries, factories and live modules together by integer
 * id, and the iterators that expose them. Factories are registered first; modules are then created
 * from a factory id and reached through their proxies. The iterators handed out are members of the
 * manager, so callers must not delete them or use them after it is gone.
 */
#pragma once

#include "CLibraryProxy.h"
#include "CModuleFactory.h"
#include "CModuleIterator.h"
#include "CModuleProxy.h"
#include "Event.h"
#include "IModuleBase.h"
#include "ModuleEventArgs.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// Module libraries registered as factories, and the live modules made from
// them, each behind a proxy under its module id.
class CModuleManager {
public:
    CModuleManager();
    virtual ~CModuleManager();

    // Factory side.
    int Refresh();
    int FindModuleLibraries();
    // Takes ownership of the library, also when it returns false or throws.
    bool CreateModuleFactory(CLibraryProxy* library);
    bool VerifyModuleLibrary(CLibraryProxy* library, SModuleFactoryInfo& info);
    int GenerateFactoryID();
    IInfoIterator<CModuleFactory*>* GetModuleFactoryIterator(int filter);
    IInfoIterator<IModuleFactoryInfo*>* GetModuleFactoryInfoIterator(int filter);

    // Module side.
    void CreateModule(int factoryId, int& mid, std::wstring name);
    void DestroyModule(int mid);
    // Returns the factory id to pass to CreateModule, or 0 when no factory has that library name.
    int LoadModule(int mid, const std::wstring& libraryFileName);
    CModuleProxy* GetModule(int mid);
    CModuleProxy* GetModuleProxy(int mid) { return GetModule(mid); }
    // Not a pure query: it uses up the pin held for that library.
    int GenerateModuleID(const std::wstring& libraryFileName);
    bool IsModuleIdSaved(int mid);
    bool IsModuleNameUnique(const std::wstring& name);
    IInfoIterator<CModuleProxy*>* GetModuleProxyIterator(int filter);
    IInfoIterator<IModuleInfo*>* GetModuleInfoIterator(int filter);

    Event mModuleAdded;
    Event mModuleRemoved;

private:
    // Both tables own the objects they point to; a module must be deleted before its factory.
    std::map<int, CModuleFactory*> mFactories;
    std::map<int, CModuleProxy*> mModules;
    // Library file name to the module id reserved for its next module.
    std::map<std::wstring, int> mSavedModules;
    CModuleIterator<CModuleProxy*, CModuleProxy*> mProxyIterator;
    // Separate from mProxyIterator, so a module info walk and a proxy walk can run side by side.
    CModuleIterator<CModuleProxy*, CModuleProxy*> mInfoIterator;
    CModuleIterator<CModuleFactory*, CModuleFactory*> mFactoryIterator;

    // Adapts the proxy iterator to IModuleInfo items.
    class InfoIterator : public IInfoIterator<IModuleInfo*> {
    public:
        explicit InfoIterator(CModuleIterator<CModuleProxy*, CModuleProxy*>* inner) : mInner(inner) {}
        void First() override { mInner->First(); }
        void Next() override { mInner->Next(); }
        // The conversion from proxy to its IModuleInfo base happens here; a null at the end of the
        // walk stays null.
        IModuleInfo* GetCurrent() override { return mInner->GetCurrent(); }
        bool IsDone() override { return mInner->IsDone(); }
        int GetCount() override { return mInner->GetCount(); }

    private:
        CModuleIterator<CModuleProxy*, CModuleProxy*>* mInner;
    } mInfoAdapter{&mInfoIterator};

    class FactoryInfoIterator : public IInfoIterator<IModuleFactoryInfo*> {
    public:
        explicit FactoryInfoIterator(CModuleIterator<CModuleFactory*, CModuleFactory*>* inner) : mInner(inner) {}
        void First() override { mInner->First(); }
        void Next() override { mInner->Next(); }
        IModuleFactoryInfo* GetCurrent() override { return mInner->GetCurrent(); }
        bool IsDone() override { return mInner->IsDone(); }
        int GetCount() override { return mInner->GetCount(); }

    private:
        CModuleIterator<CModuleFactory*, CModuleFactory*>* mInner;
    } mFactoryAdapter{&mFactoryIterator};
};

// Entry names of a folder, without "." and "..", in byte order.
std::vector<std::string> DirectoryContentsAtPath(const std::string& path);

/*
 * Stores a module library's registration data and, on deletion, drops the library proxy before
 * tracing; the trace needs only the factory's own copies.
 */
#include "CModuleFactory.h"

#include "KovaLog.h"

CModuleFactory::CModuleFactory(int id, std::wstring name, std::wstring description, std::wstring date,
                               std::unique_ptr<CLibraryProxy> library)
    : mId(id), mName(std::move(name)), mDescription(std::move(description)), mDate(std::move(date)),
      mLibrary(std::move(library))
{
}

CModuleFactory::~CModuleFactory()
{
    mLibrary.reset();
    kova::log::Trace(L"deleted module factory: id=" + std::to_wstring(mId) + L", name=" + mName);
}

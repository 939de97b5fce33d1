/*
 * Hands out the buffers of one port type, made by its own buffer factory or by the CreatePort
 * function of a port library. Create and Release work in pairs: Create raises the counts before it
 * tries, so a call that returned null or threw still needs its Release. The buffer itself must be
 * gone before that Release, which may close the library holding its code.
 */
#include "CPortFactory.h"

#include "CPortLibrary.h"
#include "IPortBase.h"
#include "KovaLog.h"

#include <cstdio>

CPortFactory::CPortFactory(int portNumber, std::wstring name, std::unique_ptr<IPortFactory> bufferFactory)
    : mPortNumber(portNumber), mName(std::move(name)), mBufferFactory(std::move(bufferFactory))
{
}

CPortFactory::CPortFactory(int portNumber, std::wstring name, std::shared_ptr<CPortLibrary> library)
    : mPortNumber(portNumber), mName(std::move(name)), mLibrary(std::move(library))
{
}

CPortFactory::~CPortFactory()
{
    mBufferFactory.reset();
    mLibrary.reset();
    kova::log::Trace(L"deleted port factory: id=" + std::to_wstring(mPortNumber) + L", name=" + mName);
}

IPortBase* CPortFactory::Create(int pid)
{
    ++mUseCount;
    if (!mLibrary)
        return mBufferFactory->Create(pid);
    mLibrary->AddBuffer();
    auto createPort = reinterpret_cast<CreatePortFunction>(mLibrary->Proxy().GetFunction("CreatePort"));
    return createPort != nullptr ? createPort(pid) : nullptr;
}

void CPortFactory::Release()
{
    // With no user left the library's count stays untouched, because other types registered from
    // the same library may account for what remains of it.
    if (mUseCount > 0) {
        --mUseCount;
        if (mLibrary)
            mLibrary->RemoveBuffer();
    }
    if (mUseCount == 0 && mLibrary)
        mLibrary->CloseIfUnused();
}

bool CPortFactory::IsCompatiblePort(int portNumber) const
{
    return mCompatiblePorts.count(portNumber) != 0;
}

int CPortFactory::AddCompatiblePort(int portNumber)
{
    mCompatiblePorts.insert(portNumber);
    return 0;
}

int CPortFactory::RemoveCompatiblePort(int portNumber)
{
    return mCompatiblePorts.erase(portNumber) == 0 ? 1 : 0;
}

void CPortFactory::PrintCompatiblePorts() const
{
    std::printf("Port#=%d, compatible ports\n", mPortNumber);
    for (int number : mCompatiblePorts)
        std::printf("...%d\n", number);
}

#pragma once

#include "IPortFactory.h"

#include <memory>
#include <set>
#include <string>

class CPortLibrary;
class IPortBase;

// One port type: its number and name, whether it is global, which input
// types its output ports may feed, and where its buffers come from (a
// built-in buffer factory or a port library).
class CPortFactory {
public:
    CPortFactory(int portNumber, std::wstring name, std::unique_ptr<IPortFactory> bufferFactory);
    CPortFactory(int portNumber, std::wstring name, std::shared_ptr<CPortLibrary> library);
    virtual ~CPortFactory();
    CPortFactory(const CPortFactory&) = delete;
    CPortFactory& operator=(const CPortFactory&) = delete;

    // Counts one more user of the type. Null when a port library fails to
    // give a buffer.
    IPortBase* Create(int pid);
    // One user fewer; a library with no buffers left is closed.
    void Release();

    bool IsCompatiblePort(int portNumber) const;
    int AddCompatiblePort(int portNumber);
    // 1 when the number was not in the set.
    int RemoveCompatiblePort(int portNumber);
    void PrintCompatiblePorts() const;

    int GetPortNumber() const { return mPortNumber; }
    const std::wstring& GetName() const { return mName; }
    bool IsGlobal() const { return mIsGlobal; }
    void SetGlobal(bool isGlobal) { mIsGlobal = isGlobal; }
    int GetUseCount() const { return mUseCount; }
    const std::shared_ptr<CPortLibrary>& GetLibrary() const { return mLibrary; }

private:
    int mPortNumber;
    std::wstring mName;
    bool mIsGlobal = false;
    int mUseCount = 0;
    std::set<int> mCompatiblePorts;
    std::shared_ptr<CPortLibrary> mLibrary;
    std::unique_ptr<IPortFactory> mBufferFactory;
};

#pragma once

#include "CPortFactory.h"
#include "CPortIterator.h"
#include "CPortProxy.h"
#include "IInfoIterator.h"
#include "IPortInfo.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CLibraryProxy;
class CLockedPortBuffer;

// A PID pinned for a module's port name before the module creates the port.
struct SavedPort {
    int mPID;
    std::wstring mName;
};

// The engine's keeper of ports: port types, ports and their ids, the buffers
// of output ports, data transfer between modules, connections, and the
// exclusive ports and module order of render groups.
//
// The tables take no lock: ports and connections change only while the
// transport is stopped. Data transfer may run on several render threads at
// once; each buffer has its own lock for that (CLockedPortBuffer).
class CPortManager {
public:
    // Where port libraries live. The default asks the director's
    // configuration for its Port Path, and gives "" when there is none yet.
    using PortFolderHook = std::function<std::wstring()>;

    explicit CPortManager(PortFolderHook portFolder = nullptr);
    virtual ~CPortManager();
    CPortManager(const CPortManager&) = delete;
    CPortManager& operator=(const CPortManager&) = delete;

    // Port types.
    int Refresh();
    int FindPortDefinitions();
    // A port type served by the port library of that file in the Port
    // folder; null, with an error logged, when refused.
    CPortFactory* CreatePortFactory(const std::wstring& libraryFileName, int portNumber, const std::wstring& portName);
    bool VerifyLibrary(CLibraryProxy* library);
    // Null when the number has no type.
    CPortFactory* GetPortFactory(int portNumber) const;

    // Ports.
    // 1, with an error logged, when the PID is already pinned or in use.
    int LoadPort(int mid, int pid, const std::wstring& name);
    bool IsPortIdSaved(int pid) const;
    int GeneratePID(int mid, const std::wstring& name);
    // True when the module already has a port of that name (name taken).
    bool CheckForUniquePortName(int mid, const wchar_t* name) const;
    int CreateOutputPort(int mid, int portNumber, const wchar_t* name);
    int CreateInputPort(int mid, int portNumber, const wchar_t* name);
    int DestroyOutputPort(int pid);
    int DestroyInputPort(int pid);
    void CheckPortRemoval(int mid);
    int InitializeOutputPort(int pid, int channels, int channelSize);
    int CheckForGlobalOutputPort(int portNumber) const;
    void ConnectGlobalPorts(int portNumber);
    CPortProxy* GetPort(int pid) const;
    CPortProxy* GetInputPortProxy(int pid) const;
    CPortProxy* GetOutputPortProxy(int pid) const;
    // The manager's own iterators, filtered to the module; start with First().
    IInfoIterator<IPortInfo*>* GetInputPortIterator(int mid);
    IInfoIterator<IPortInfo*>* GetOutputPortIterator(int mid);
    void DeallocatePorts();
    void PrintInputPorts() const;
    void PrintOutputPorts() const;
    void PrintInterfaces() const;
    // The buffer listed under the PID in the buffer table, null when none.
    IPortBase* GetListedBuffer(int pid) const;
    int GetListedBufferCount() const { return static_cast<int>(mInterfaces.size()); }

    // Data transfer; each accepts only PIDs of its own direction.
    int PortWriteAddress(int pid, int channel, float*& address);
    int PortReadAddress(int pid, int channel, float*& address);
    int PortWriteChannel(int pid, int channel, float* data);
    int PortReadChannel(int pid, int channel, float* data);
    int PortReadDone(int pid);
    int PortReadDone(int pid, int count);
    int PortWriteDone(int pid);
    int PortWriteDone(int pid, int count);
    int GetInputPortChannels(int pid);
    int GetInputPortChannelSize(int pid);
    // The reader of an input port takes only its first channels (negative:
    // all); the writer of the connected output asks how many it may leave out.
    int LimitInputPortChannels(int pid, int channels);
    // -1: every channel is read (no limit, or no input connected).
    int GetOutputPortChannelLimit(int pid) const;
    int Flush(int pid);
    int FlushAll();

    // Connections, exclusive ports and module order.
    // 0 connected, 1 refused (global or already connected).
    int Connect(int outputPid, int inputPid);
    int Disconnect(int outputPid, int inputPid);
    bool CheckConnections() const;
    void GetExclusivePorts(const std::vector<int>& modules, std::vector<int>& inputPorts,
                           std::vector<int>& outputPorts) const;
    // Writers before their readers; a cycle is logged as a warning.
    void GetModuleOrder(std::vector<int>& modules) const;

private:
    using PortTable = std::map<int, std::shared_ptr<CPortProxy>>;

    CPortProxy& FindOutput(int pid) const;
    CPortProxy& FindInput(int pid) const;
    int CheckCreation(int mid, int portNumber, const wchar_t* name, CPortFactory*& type);
    int WriteDone(CPortProxy& output, bool wholeBlock, int count);
    int ReadDone(CPortProxy& input, bool wholeBlock, int count);
    void FlushPort(CPortProxy& output);
    void ListPorts(const PortTable& ports) const;

    PortFolderHook mPortFolder;
    CPortIterator<IPortInfo*, CPortProxy> mInputPortIterator;
    CPortIterator<IPortInfo*, CPortProxy> mOutputPortIterator;
    std::map<int, std::shared_ptr<CLockedPortBuffer>> mInterfaces;
    std::map<int, std::shared_ptr<CPortFactory>> mPortFactories;
    PortTable mInputPortProxies;
    PortTable mOutputPortProxies;
    std::multimap<int, SavedPort> mSavedPorts;
};

/*
 * Creates, sizes and destroys the modules' ports and keeps the tables that lead from a PID to its
 * proxy and buffer. Creation runs through CheckCreation, which finds the type, refuses a taken
 * name and settles the PID. An output port then gets a buffer from its CPortFactory, while an
 * input port stays without one until Connect or ConnectGlobalPorts hands it an output's. The
 * buffer is shared by mInterfaces and the proxies on both sides. Global outputs of one type share
 * a single buffer and count as one use of the type, so only the last of them to be destroyed
 * releases it.
 */
#include "CPortManager.h"

#include "CDirector.h"
#include "CLockedPortBuffer.h"
#include "IConfiguration.h"
#include "KovaErrors.h"
#include "KovaLog.h"
#include "PortEventArgs.h"
#include "PortLogText.h"
#include "TextConversions.h"

#include <cstdio>
#include <mutex>
#include <new>

namespace {

std::wstring directorPortFolder()
{
    CDirector* director = CDirector::mpInstance;
    IConfiguration* configuration = director != nullptr ? director->GetConfiguration() : nullptr;
    return configuration != nullptr ? configuration->GetPaths().PortPath : std::wstring();
}

const wchar_t* orEmpty(const wchar_t* name)
{
    return name != nullptr ? name : L"";
}

// Asked before a trace text is formatted, so that InitializeOutputPort builds no string when the
// answer is false.
bool traceOn()
{
    return kova::log::Passes(0, 1);
}

}  // namespace

// The iterators keep the addresses of the two port tables for the manager's whole life. The tables
// are declared later and not yet constructed here, which is fine as long as only their addresses
// are taken.
CPortManager::CPortManager(PortFolderHook portFolder)
    : mPortFolder(portFolder ? std::move(portFolder) : PortFolderHook(directorPortFolder)),
      mInputPortIterator(&mInputPortProxies),
      mOutputPortIterator(&mOutputPortProxies)
{
}

CPortManager::~CPortManager()
{
    // Buffers first: a port library's buffers must go before the library.
    mInterfaces.clear();
    mSavedPorts.clear();
    mOutputPortProxies.clear();
    mInputPortProxies.clear();
    // The factories go last because they hold the port libraries. Left to the reverse order of
    // declaration, they would be destroyed before mInterfaces and its buffers.
    mPortFactories.clear();
}

// The pin waits in mSavedPorts until GeneratePID gives it to a port of the same module and name,
// so it has to be made before that port is created.
int CPortManager::LoadPort(int mid, int pid, const std::wstring& name)
{
    // Two ports under one PID would replace one another in the tables.
    if (pid < 1 || IsPortIdSaved(pid) || GetPort(pid) != nullptr) {
        kova::log::Error(PortLogText(L"The port ID %d cannot be pinned for port \"%s\" of module MID=%d",
                                     pid, name.c_str(), mid));
        return 1;
    }
    mSavedPorts.emplace(mid, SavedPort{pid, name});
    return 0;
}

bool CPortManager::IsPortIdSaved(int pid) const
{
    for (const auto& entry : mSavedPorts)
        if (entry.second.mPID == pid)
            return true;
    return false;
}

// A pin for this module and name wins and is used up. Otherwise the lowest number from 1 is taken
// that no port of either direction uses and no module has pinned: with ports 1 and 2 in use and 3
// pinned elsewhere, the result is 4. Inputs and outputs therefore never share a PID.
int CPortManager::GeneratePID(int mid, const std::wstring& name)
{
    const auto range = mSavedPorts.equal_range(mid);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.mName == name) {
            const int pid = it->second.mPID;
            mSavedPorts.erase(it);
            return pid;
        }
    }
    int pid = 1;
    while (IsPortIdSaved(pid) || mOutputPortProxies.count(pid) != 0 || mInputPortProxies.count(pid) != 0)
        ++pid;
    return pid;
}

// Input and output ports of a module share one set of names, and a null name counts as the empty
// one.
bool CPortManager::CheckForUniquePortName(int mid, const wchar_t* name) const
{
    const std::wstring wanted = orEmpty(name);
    for (const PortTable* table : {&mInputPortProxies, &mOutputPortProxies})
        for (const auto& entry : *table)
            if (entry.second->GetMID() == mid && wanted == entry.second->GetName())
                return true;
    return false;
}

int CPortManager::CheckCreation(int mid, int portNumber, const wchar_t* name, CPortFactory*& type)
{
    type = GetPortFactory(portNumber);
    if (type == nullptr)
        throw kova::error::ports::invalid_port_number(mid, portNumber);
    // Both checks come before GeneratePID, which uses up a pin: a creation refused for its type or
    // name leaves the pin in place for the next attempt.
    if (CheckForUniquePortName(mid, name))
        throw kova::error::ports::duplicate_port_name(mid, orEmpty(name));
    return GeneratePID(mid, orEmpty(name));
}

int CPortManager::CreateOutputPort(int mid, int portNumber, const wchar_t* name)
{
    CPortFactory* type = nullptr;
    const int pid = CheckCreation(mid, portNumber, name, type);
    const bool isGlobal = type->IsGlobal();

    std::shared_ptr<CLockedPortBuffer> buffer;
    const int sharingPid = isGlobal ? CheckForGlobalOutputPort(portNumber) : 0;
    // A further global output of the type joins the existing buffer. It calls no Create and gets
    // no entry in mInterfaces, so the use count and the listing stay with the buffer, not with the
    // number of ports.
    if (sharingPid != 0) {
        buffer = mOutputPortProxies.at(sharingPid)->GetBuffer();
    } else {
        IPortBase* made = nullptr;
        try {
            made = type->Create(pid);
        } catch (...) {
            type->Release();
            throw;
        }
        if (made == nullptr) {
            // Create has already counted this user although it gave no buffer, so the count is
            // taken back before the exception leaves.
            type->Release();
            kova::log::Error(PortLogText(L"The port library gave no buffer for port \"%s\"", orEmpty(name)));
            throw kova::error::ports::create_failed(mid, orEmpty(name));
        }
        buffer = std::make_shared<CLockedPortBuffer>(std::unique_ptr<IPortBase>(made));
        mInterfaces[pid] = buffer;
    }

    try {
        auto info = std::make_unique<CPortInfo>(pid, mid, portNumber, 0, orEmpty(name), isGlobal);
        mOutputPortProxies[pid] = std::make_shared<CPortProxy>(buffer, std::move(info));
    } catch (const std::bad_alloc& e) {
        kova::log::Error(toWideString(e.what(), -1) + L", in call to CreateOutputPort");
        throw kova::error::ports::create_failed(mid, orEmpty(name));
    }

    // Must follow the insertion above, since ConnectGlobalPorts looks the output up in the table.
    // It serves input ports that were created before any output of their type.
    if (isGlobal)
        ConnectGlobalPorts(portNumber);
    kova::log::Trace(PortLogText(L"Created output port (PID=%d) for module %d", pid, mid));
    return pid;
}

int CPortManager::CreateInputPort(int mid, int portNumber, const wchar_t* name)
{
    CPortFactory* type = nullptr;
    const int pid = CheckCreation(mid, portNumber, name, type);
    const bool isGlobal = type->IsGlobal();
    try {
        auto info = std::make_unique<CPortInfo>(pid, mid, portNumber, 0, orEmpty(name), isGlobal);
        mInputPortProxies[pid] = std::make_shared<CPortProxy>(nullptr, std::move(info));
    } catch (const std::bad_alloc& e) {
        kova::log::Error(toWideString(e.what(), -1) + L", in call to CreateInputPort");
        throw kova::error::ports::create_failed(mid, orEmpty(name));
    }
    // Takes the buffer of an existing global output at once; if there is none yet, the port waits
    // for CreateOutputPort to supply it.
    if (isGlobal)
        ConnectGlobalPorts(portNumber);
    kova::log::Trace(PortLogText(L"Created input port (PID=%d) for module %d", pid, mid));
    return pid;
}

int CPortManager::DestroyOutputPort(int pid)
{
    CPortProxy& port = FindOutput(pid);
    // Number, global flag and type are fetched now because the reference to the proxy is dead
    // after the erase below. Disconnect also has to run before that, as it looks up both ports and
    // throws when one is gone.
    const int portNumber = port.GetPortNumber();
    const bool isGlobal = port.IsGlobal();
    std::shared_ptr<CPortFactory> type = mPortFactories.at(portNumber);
    if (port.GetConnection() != 0)
        Disconnect(pid, port.GetConnection());
    mOutputPortProxies.erase(pid);

    const int remaining = isGlobal ? CheckForGlobalOutputPort(portNumber) : 0;
    if (remaining != 0) {
        // Only the port listed with the shared buffer passes the entry on. If global outputs 3, 5
        // and 7 share the buffer listed under 3, destroying 3 moves the entry to 5, while
        // destroying 7 moves nothing.
        auto listed = mInterfaces.find(pid);
        if (listed != mInterfaces.end()) {
            mInterfaces[remaining] = listed->second;
            mInterfaces.erase(listed);
        }
    } else {
        // Unlisted before released: a port library's buffer has to go while
        // its library is still open.
        mInterfaces.erase(pid);
        type->Release();
    }
    kova::log::Trace(PortLogText(L"Output port %d was detroyed", pid));
    return 0;
}

int CPortManager::DestroyInputPort(int pid)
{
    CPortProxy& port = FindInput(pid);
    if (port.GetConnection() != 0)
        Disconnect(port.GetConnection(), pid);
    mInputPortProxies.erase(pid);
    kova::log::Trace(PortLogText(L"Input port %d was detroyed", pid));
    return 0;
}

void CPortManager::CheckPortRemoval(int mid)
{
    // The PIDs are collected first because the destroy methods erase from the very tables walked
    // here, which would invalidate the loop's iterator.
    std::vector<int> inputs;
    std::vector<int> outputs;
    for (const auto& entry : mInputPortProxies)
        if (entry.second->GetMID() == mid)
            inputs.push_back(entry.first);
    for (const auto& entry : mOutputPortProxies)
        if (entry.second->GetMID() == mid)
            outputs.push_back(entry.first);
    for (int pid : inputs) {
        kova::log::Warning(PortLogText(
            L"Module, MID=%d. did not destroy input port, PID=%d.  It is being foceably removed.", mid, pid));
        DestroyInputPort(pid);
    }
    for (int pid : outputs) {
        kova::log::Warning(PortLogText(
            L"Module, MID=%d. did not destroy output port, PID=%d.  It is being foceably removed.", mid, pid));
        DestroyOutputPort(pid);
    }
}

int CPortManager::InitializeOutputPort(int pid, int channels, int channelSize)
{
    CPortProxy& port = FindOutput(pid);
    if (channels < 1)
        throw kova::error::ports::invalid_channel(pid, channels);
    if (channelSize < 1)
        throw kova::error::ports::invalid_channel_size(pid, channelSize);
    {
        // Render threads may be transferring through this buffer, so its block is replaced under
        // its lock. The lock ends with the scope, before the event fires, so the handlers do not
        // run under it.
        std::lock_guard<CAdaptiveMutex> lock(port.GetBuffer()->Lock());
        if (port.Allocate(channels, channelSize) != 0)
            throw kova::error::ports::allocate_failed(pid);
    }
    // The connected input has held the same buffer since Connect, so its reader is told that the
    // block is new and not ready to read.
    if (!port.IsGlobal() && port.GetConnection() != 0) {
        if (CPortProxy* input = GetInputPortProxy(port.GetConnection())) {
            if (traceOn())
                kova::log::Trace(PortLogText(L"firing init event for port %d", input->GetPID()));
            PortEventArgs args(input->GetPID(), PORT_NOT_READY);
            input->mPortInitialized.Fire(&args);
        }
    }
    if (traceOn())
        kova::log::Trace(PortLogText(L"Port %d (%s) was initialized with %d channels and %d channel size", pid,
                                     port.GetName(), port.GetChannels(), port.GetChannelSize()));
    return 0;
}

// Gives the lowest PID among the outputs of that type, or 0, which is no valid PID because
// numbering starts at 1. The global flag is not tested here; callers ask only for global types.
int CPortManager::CheckForGlobalOutputPort(int portNumber) const
{
    for (const auto& entry : mOutputPortProxies)
        if (entry.second->GetPortNumber() == portNumber)
            return entry.first;
    return 0;
}

void CPortManager::ConnectGlobalPorts(int portNumber)
{
    const int outputPid = CheckForGlobalOutputPort(portNumber);
    if (outputPid == 0)
        return;
    const auto& buffer = mOutputPortProxies.at(outputPid)->GetBuffer();
    for (auto& entry : mInputPortProxies)
        if (entry.second->GetPortNumber() == portNumber && !entry.second->HasBuffer())
            entry.second->SetBuffer(buffer);
}

// The order of the two lookups does not matter, since a PID is in at most one of the tables.
CPortProxy* CPortManager::GetPort(int pid) const
{
    if (CPortProxy* input = GetInputPortProxy(pid))
        return input;
    return GetOutputPortProxy(pid);
}

CPortProxy* CPortManager::GetInputPortProxy(int pid) const
{
    const auto it = mInputPortProxies.find(pid);
    return it != mInputPortProxies.end() ? it->second.get() : nullptr;
}

CPortProxy* CPortManager::GetOutputPortProxy(int pid) const
{
    const auto it = mOutputPortProxies.find(pid);
    return it != mOutputPortProxies.end() ? it->second.get() : nullptr;
}

CPortProxy& CPortManager::FindOutput(int pid) const
{
    CPortProxy* port = GetOutputPortProxy(pid);
    if (port == nullptr)
        throw kova::error::ports::invalid_pid(pid);
    return *port;
}

CPortProxy& CPortManager::FindInput(int pid) const
{
    CPortProxy* port = GetInputPortProxy(pid);
    if (port == nullptr)
        throw kova::error::ports::invalid_pid(pid);
    return *port;
}

// There is one iterator per direction, owned by the manager. A call for another module changes the
// filter of the pointer handed out earlier, so two modules' inputs cannot be walked at the same
// time.
IInfoIterator<IPortInfo*>* CPortManager::GetInputPortIterator(int mid)
{
    mInputPortIterator.SetFilter(mid);
    return &mInputPortIterator;
}

IInfoIterator<IPortInfo*>* CPortManager::GetOutputPortIterator(int mid)
{
    mOutputPortIterator.SetFilter(mid);
    return &mOutputPortIterator;
}

// Ports, connections and listings all stay. Input ports need no pass of their own, as they only
// borrow an output's buffer, and a buffer shared by global outputs is visited once for each of
// them.
void CPortManager::DeallocatePorts()
{
    for (auto& entry : mOutputPortProxies) {
        std::lock_guard<CAdaptiveMutex> lock(entry.second->GetBuffer()->Lock());
        entry.second->Deallocate();
    }
}

// Null does not mean that the port has no buffer: a global output that joined another's buffer is
// not listed itself.
IPortBase* CPortManager::GetListedBuffer(int pid) const
{
    const auto it = mInterfaces.find(pid);
    return it != mInterfaces.end() ? &it->second->Buffer() : nullptr;
}

void CPortManager::ListPorts(const PortTable& ports) const
{
    for (const auto& entry : ports) {
        CPortProxy& port = *entry.second;
        const void* buffer = port.HasBuffer() ? static_cast<const void*>(&port.GetBuffer()->Buffer()) : nullptr;
        std::printf("...MID=%d, PID=%d, port#=%d, name=%ls, global=%d, connection=%d, iface=%p\n", port.GetMID(),
                    port.GetPID(), port.GetPortNumber(), port.GetName(), port.IsGlobal() ? 1 : 0,
                    port.GetConnection(), buffer);
    }
}

void CPortManager::PrintInputPorts() const
{
    std::printf("inputs:\n");
    ListPorts(mInputPortProxies);
}

void CPortManager::PrintOutputPorts() const
{
    std::printf("outputs:\n");
    ListPorts(mOutputPortProxies);
}

void CPortManager::PrintInterfaces() const
{
    std::printf("interfaces:\n");
    for (const auto& entry : mInterfaces)
        std::printf("...PID=%d, iface=%p\n", entry.first, static_cast<const void*>(&entry.second->Buffer()));
}

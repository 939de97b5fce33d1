// Connections, exclusive ports and the module order of render groups.
#include "CLockedPortBuffer.h"
#include "CPortManager.h"
#include "KovaErrors.h"
#include "KovaLog.h"
#include "ModuleOrder.h"
#include "PortLogText.h"

#include <algorithm>

// Unknown PIDs and incompatible types throw, while global or already connected ports return 1. All
// checks come before the first change, so a failed call leaves both ports as they were.
int CPortManager::Connect(int outputPid, int inputPid)
{
    CPortProxy* output = GetOutputPortProxy(outputPid);
    CPortProxy* input = GetInputPortProxy(inputPid);
    if (output == nullptr)
        throw kova::error::ports::invalid_pid(outputPid);
    if (input == nullptr)
        throw kova::error::ports::invalid_pid(inputPid);
    if (output->IsGlobal() || input->IsGlobal()) {
        kova::log::Error(PortLogText(L"Cannot connect a global port, PID=%d", output->IsGlobal() ? outputPid : inputPid));
        return 1;
    }
    if (output->GetConnection() != 0) {
        kova::log::Info(L"Ouput port is already connected.");
        return 1;
    }
    if (input->GetConnection() != 0) {
        kova::log::Info(L"Input port is already connected.");
        return 1;
    }
    // The output's type decides, and in one direction only. Even an input of the same type number
    // is accepted only if that number was added to the set.
    if (!mPortFactories.at(output->GetPortNumber())->IsCompatiblePort(input->GetPortNumber()))
        throw kova::error::ports::incompatible_ports(output->GetPortNumber(), input->GetPortNumber());

    output->SetConnection(inputPid);
    input->SetConnection(outputPid);
    input->SetBuffer(output->GetBuffer());
    kova::log::Info(PortLogText(L"Connected output port (PID=%d) to input port (PID=%d)", outputPid, inputPid));
    return 0;
}

// Both ports must name each other: with 4 connected to 7, the pair 4 and 8 throws. The output
// keeps its buffer and can be connected again.
int CPortManager::Disconnect(int outputPid, int inputPid)
{
    CPortProxy* output = GetOutputPortProxy(outputPid);
    CPortProxy* input = GetInputPortProxy(inputPid);
    if (output == nullptr)
        throw kova::error::ports::invalid_pid(outputPid);
    if (input == nullptr)
        throw kova::error::ports::invalid_pid(inputPid);
    if (input->GetConnection() != outputPid || output->GetConnection() != inputPid)
        throw kova::error::ports::no_connection(outputPid, inputPid);

    input->SetConnection(0);
    // Drops the input's share of the buffer. DestroyOutputPort relies on this, since the buffer
    // has to be gone before its type is released.
    input->SetBuffer(nullptr);
    output->SetConnection(0);
    kova::log::Info(L"ports were disconnected.");
    return 0;
}

// Global ports are passed over because Connect refuses them and their connection stays 0. With no
// ports at all the result is true.
bool CPortManager::CheckConnections() const
{
    for (const PortTable* table : {&mInputPortProxies, &mOutputPortProxies})
        for (const auto& entry : *table)
            if (!entry.second->IsGlobal() && entry.second->GetConnection() == 0)
                return false;
    return true;
}

// Leaves the ports that face outside the set, unconnected ones included. Say module 1 has output
// 10 and unconnected input 11, and module 2 has input 20 fed by 10. The lists start as inputs 11,
// 20 and output 10; 20 and 10 cancel out, leaving input 11 alone.
void CPortManager::GetExclusivePorts(const std::vector<int>& modules, std::vector<int>& inputPorts,
                                     std::vector<int>& outputPorts) const
{
    inputPorts.clear();
    outputPorts.clear();
    for (int mid : modules) {
        for (const auto& entry : mInputPortProxies)
            if (entry.second->GetMID() == mid && !entry.second->IsGlobal())
                inputPorts.push_back(entry.first);
        for (const auto& entry : mOutputPortProxies)
            if (entry.second->GetMID() == mid && !entry.second->IsGlobal())
                outputPorts.push_back(entry.first);
    }

    // A port whose partner is in the other list joins two modules of the set.
    const bool inputsSmaller = inputPorts.size() <= outputPorts.size();
    // The shorter list is searched and loses its matched ports in place, while the longer one is
    // walked once and rebuilt from its unmatched ports.
    std::vector<int>& small = inputsSmaller ? inputPorts : outputPorts;
    std::vector<int>& large = inputsSmaller ? outputPorts : inputPorts;
    const PortTable& largeTable = inputsSmaller ? mOutputPortProxies : mInputPortProxies;
    std::vector<int> kept;
    for (int pid : large) {
        const int partner = largeTable.at(pid)->GetConnection();
        const auto found = partner != 0 ? std::find(small.begin(), small.end(), partner) : small.end();
        if (found != small.end())
            small.erase(found);
        else
            kept.push_back(pid);
    }
    large = std::move(kept);
}

void CPortManager::GetModuleOrder(std::vector<int>& modules) const
{
    if (modules.empty())
        return;
    const auto listed = [&](int mid) { return std::find(modules.begin(), modules.end(), mid) != modules.end(); };
    std::vector<ModuleDependency> dependencies;
    // Connect records the link on both sides, so walking the inputs alone meets every connection
    // once.
    for (const auto& entry : mInputPortProxies) {
        CPortProxy& input = *entry.second;
        if (input.IsGlobal() || input.GetConnection() == 0)
            continue;
        CPortProxy* output = GetPort(input.GetConnection());
        if (output == nullptr)
            continue;
        const int reader = input.GetMID();
        const int writer = output->GetMID();
        // A module that feeds itself would count as a cycle, and a partner outside the list has no
        // place in this order.
        if (reader != writer && listed(reader) && listed(writer))
            dependencies.push_back({reader, writer});
    }
    // A cycle does not fail the call: the caller goes on with the list as OrderModules left it.
    if (!OrderModules(modules, dependencies)) {
        std::wstring mids;
        for (int mid : modules)
            mids += (mids.empty() ? L"" : L", ") + std::to_wstring(mid);
        kova::log::Warning(L"The connections between modules " + mids +
                           L" form a cycle; some of them run before a module they read from");
    }
}

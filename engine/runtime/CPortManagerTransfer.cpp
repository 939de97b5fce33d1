// Data transfer between modules. Runs on the render threads: nothing here
// allocates or formats text except on the way to an exception.
#include "CLockedPortBuffer.h"
#include "CPortManager.h"
#include "PortTypes.h"
#include "KovaErrors.h"
#include "KovaLog.h"
#include "PortEventArgs.h"
#include "PortLogText.h"

#include <mutex>

namespace {

// An input port without a buffer has no channels; nothing to lock then.
std::unique_lock<CAdaptiveMutex> lockBuffer(const CPortProxy& port)
{
    return port.HasBuffer() ? std::unique_lock<CAdaptiveMutex>(port.GetBuffer()->Lock())
                            : std::unique_lock<CAdaptiveMutex>();
}

void checkChannel(CPortProxy& port, int channel)
{
    if (channel < 0 || channel >= port.GetChannels())
        throw kova::error::ports::invalid_channel(port.GetPID(), channel);
}

bool globalWithoutBuffer(CPortProxy& port, int pid)
{
    if (!port.IsGlobal() || port.HasBuffer())
        return false;
    kova::log::Error(PortLogText(L"Global port does not have a port object, PID=%d", pid));
    return true;
}

void fire(CPortProxy& port, PORT_STATE state)
{
    PortEventArgs args(port.GetPID(), state);
    port.mPortStateUpdate.Fire(&args);
}

}  // namespace

int CPortManager::PortWriteAddress(int pid, int channel, float*& address)
{
    CPortProxy& port = FindOutput(pid);
    auto lock = lockBuffer(port);
    checkChannel(port, channel);
    return port.GetWriteAddress(channel, address);
}

int CPortManager::PortReadAddress(int pid, int channel, float*& address)
{
    CPortProxy& port = FindInput(pid);
    auto lock = lockBuffer(port);
    checkChannel(port, channel);
    return port.GetReadAddress(channel, address);
}

int CPortManager::PortWriteChannel(int pid, int channel, float* data)
{
    CPortProxy& port = FindOutput(pid);
    if (data == nullptr)
        throw kova::error::ports::invalid_data_pointer(pid);
    if (globalWithoutBuffer(port, pid))
        return 1;
    auto lock = lockBuffer(port);
    checkChannel(port, channel);
    if (port.WriteChannel(channel, data, port.GetChannelSize()) != 0)
        throw kova::error::ports::write_failed(pid);
    return 0;
}

int CPortManager::PortReadChannel(int pid, int channel, float* data)
{
    CPortProxy& port = FindInput(pid);
    if (data == nullptr)
        throw kova::error::ports::invalid_data_pointer(pid);
    if (globalWithoutBuffer(port, pid))
        return 1;
    auto lock = lockBuffer(port);
    checkChannel(port, channel);
    if (port.ReadChannel(channel, data, port.GetChannelSize()) != 0)
        throw kova::error::ports::read_failed(pid);
    return 0;
}

int CPortManager::PortWriteDone(int pid)
{
    return WriteDone(FindOutput(pid), true, 0);
}

int CPortManager::PortWriteDone(int pid, int count)
{
    return WriteDone(FindOutput(pid), false, count);
}

int CPortManager::PortReadDone(int pid)
{
    return ReadDone(FindInput(pid), true, 0);
}

int CPortManager::PortReadDone(int pid, int count)
{
    return ReadDone(FindInput(pid), false, count);
}

// The done call and both events under the buffer's lock: the other side's
// report can come neither between them nor overtake them.
int CPortManager::WriteDone(CPortProxy& output, bool wholeBlock, int count)
{
    if (output.IsGlobal())
        return 0;
    CPortProxy* input = GetInputPortProxy(output.GetConnection());
    auto lock = lockBuffer(output);
    PORT_STATE readState = PORT_NOT_READY;
    PORT_STATE writeState = PORT_NOT_READY;
    output.WriteDone(wholeBlock ? output.GetChannelSize() : count, readState, writeState);
    if (input != nullptr)
        fire(*input, readState);
    fire(output, writeState);
    return 0;
}

int CPortManager::ReadDone(CPortProxy& input, bool wholeBlock, int count)
{
    // Without a connection there is no block to have read.
    if (input.IsGlobal() || !input.HasBuffer())
        return 0;
    CPortProxy* output = GetOutputPortProxy(input.GetConnection());
    auto lock = lockBuffer(input);
    PORT_STATE readState = PORT_NOT_READY;
    PORT_STATE writeState = PORT_NOT_READY;
    input.ReadDone(wholeBlock ? input.GetChannelSize() : count, readState, writeState);
    fire(input, readState);
    if (output != nullptr)
        fire(*output, writeState);
    return 0;
}

int CPortManager::GetInputPortChannels(int pid)
{
    CPortProxy& port = FindInput(pid);
    auto lock = lockBuffer(port);
    return port.GetChannels();
}

int CPortManager::GetInputPortChannelSize(int pid)
{
    CPortProxy& port = FindInput(pid);
    auto lock = lockBuffer(port);
    return port.GetChannelSize();
}

int CPortManager::LimitInputPortChannels(int pid, int channels)
{
    FindInput(pid).SetChannelLimit(channels < 0 ? -1 : channels);
    return 0;
}

int CPortManager::GetOutputPortChannelLimit(int pid) const
{
    const CPortProxy* input = GetInputPortProxy(FindOutput(pid).GetConnection());
    return input != nullptr ? input->GetChannelLimit() : -1;
}

void CPortManager::FlushPort(CPortProxy& output)
{
    CPortProxy* input = GetInputPortProxy(output.GetConnection());
    auto lock = lockBuffer(output);
    if (input != nullptr && output.GetPortNumber() == PORT_TYPE_SINGLE_BUFFER) {
        // A written single block waits for its reader: keep it. Flushing it
        // from another thread between a module's writes of its left and right
        // blocks would leave one readable and the other not, and stop both
        // render groups for good. (A read-done of nothing reports the states.)
        PORT_STATE readState = PORT_NOT_READY;
        PORT_STATE writeState = PORT_READY;
        output.ReadDone(0, readState, writeState);
        if (readState == PORT_READY)
            return;
    }
    output.Flush();
    fire(output, PORT_READY);
    if (input != nullptr)
        fire(*input, PORT_NOT_READY);
}

int CPortManager::Flush(int pid)
{
    CPortProxy& output = FindOutput(pid);
    if (!output.IsGlobal())
        FlushPort(output);
    return 0;
}

int CPortManager::FlushAll()
{
    for (auto& entry : mOutputPortProxies)
        if (!entry.second->IsGlobal())
            FlushPort(*entry.second);
    return 0;
}

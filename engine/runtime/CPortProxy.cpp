/*
 * Forwards the buffer operations of one port to the buffer it shares with others, and answers 0
 * while none is attached. ReadDone and WriteDone also copy the reported states into the proxy,
 * where they can be queried later without touching the buffer.
 */
#include "CPortProxy.h"

#include "KovaLog.h"

// buffer may be null, but info may not: the destructor and the getters use it unchecked.
CPortProxy::CPortProxy(std::shared_ptr<CLockedPortBuffer> buffer, std::unique_ptr<CPortInfo> info)
    : mpBuffer(std::move(buffer)), mpInfo(std::move(info))
{
}

CPortProxy::~CPortProxy()
{
    kova::log::Trace(L"port " + std::to_wstring(mpInfo->GetPID()) + L" \"" + mpInfo->GetName() + L"\" has been deleted");
}

int CPortProxy::Allocate(int channels, int channelSize)
{
    return mpBuffer ? mpBuffer->Buffer().Allocate(channels, channelSize) : 0;
}

int CPortProxy::Deallocate()
{
    return mpBuffer ? mpBuffer->Buffer().Deallocate() : 0;
}

int CPortProxy::Flush()
{
    return mpBuffer ? mpBuffer->Buffer().Flush() : 0;
}

int CPortProxy::ReadChannel(int channel, float* destination, int count)
{
    return mpBuffer ? mpBuffer->Buffer().ReadChannel(channel, destination, count) : 0;
}

int CPortProxy::WriteChannel(int channel, float* source, int count)
{
    return mpBuffer ? mpBuffer->Buffer().WriteChannel(channel, source, count) : 0;
}

// Without a buffer the address is cleared too, so the caller is not left with an old pointer
// beside the 0.
int CPortProxy::GetReadAddress(int channel, float*& address)
{
    if (!mpBuffer) {
        address = nullptr;
        return 0;
    }
    return mpBuffer->Buffer().GetReadAddress(channel, address);
}

int CPortProxy::GetWriteAddress(int channel, float*& address)
{
    if (!mpBuffer) {
        address = nullptr;
        return 0;
    }
    return mpBuffer->Buffer().GetWriteAddress(channel, address);
}

// Without a buffer both state arguments and the stored states keep their old values, so the caller
// should set its variables beforehand.
int CPortProxy::ReadDone(int count, PORT_STATE& readState, PORT_STATE& writeState)
{
    if (!mpBuffer)
        return 0;
    const int result = mpBuffer->Buffer().ReadDone(count, readState, writeState);
    mReadState = readState;
    mWriteState = writeState;
    return result;
}

int CPortProxy::WriteDone(int count, PORT_STATE& readState, PORT_STATE& writeState)
{
    if (!mpBuffer)
        return 0;
    const int result = mpBuffer->Buffer().WriteDone(count, readState, writeState);
    mReadState = readState;
    mWriteState = writeState;
    return result;
}

int CPortProxy::GetChannels()
{
    return mpBuffer ? mpBuffer->Buffer().GetChannels() : 0;
}

int CPortProxy::GetChannelSize()
{
    return mpBuffer ? mpBuffer->Buffer().GetChannelSize() : 0;
}

#pragma once

#include "CLockedPortBuffer.h"
#include "CPortInfo.h"
#include "Event.h"
#include "IPortBase.h"
#include "IPortInfo.h"

#include <memory>

// One port: its record and the buffer it reads or writes. The buffer
// operations pass straight to the buffer; without a buffer (an input port
// not yet connected) they do nothing and the port has no channels.
//
// The buffer operations take no lock: callers that may meet the other side
// of the buffer go through the port manager, which holds the buffer's lock.
class CPortProxy : public IPortBase, public IPortInfo {
public:
    CPortProxy(std::shared_ptr<CLockedPortBuffer> buffer, std::unique_ptr<CPortInfo> info);
    ~CPortProxy() override;
    CPortProxy(const CPortProxy&) = delete;
    CPortProxy& operator=(const CPortProxy&) = delete;

    int Allocate(int channels, int channelSize) override;
    int Deallocate() override;
    int Flush() override;
    int ReadChannel(int channel, float* destination, int count) override;
    int WriteChannel(int channel, float* source, int count) override;
    int GetReadAddress(int channel, float*& address) override;
    int GetWriteAddress(int channel, float*& address) override;
    // Also keep the states the buffer reported.
    int ReadDone(int count, PORT_STATE& readState, PORT_STATE& writeState) override;
    int WriteDone(int count, PORT_STATE& readState, PORT_STATE& writeState) override;
    int GetChannels() override;
    int GetChannelSize() override;

    int GetPID() override { return mpInfo->GetPID(); }
    int GetMID() override { return mpInfo->GetMID(); }
    int GetPortNumber() override { return mpInfo->GetPortNumber(); }
    const wchar_t* GetName() override { return mpInfo->GetName(); }
    bool IsGlobal() override { return mpInfo->IsGlobal(); }
    int GetConnection() override { return mpInfo->GetConnection(); }

    void SetConnection(int pid) { mpInfo->SetConnection(pid); }
    int GetChannelLimit() const { return mpInfo->GetChannelLimit(); }
    void SetChannelLimit(int channels) { mpInfo->SetChannelLimit(channels); }
    const std::shared_ptr<CLockedPortBuffer>& GetBuffer() const { return mpBuffer; }
    void SetBuffer(std::shared_ptr<CLockedPortBuffer> buffer) { mpBuffer = std::move(buffer); }
    bool HasBuffer() const { return mpBuffer != nullptr; }
    PORT_STATE GetReadState() const { return mReadState; }
    PORT_STATE GetWriteState() const { return mWriteState; }

    // Fired by the port manager: the state event on every done and flush,
    // the initialised event of an input port when its writer allocates.
    // Handlers run on the firing thread with the buffer's lock held and must
    // not call back into this port's buffer.
    Event mPortStateUpdate;
    Event mPortInitialized;

private:
    std::shared_ptr<CLockedPortBuffer> mpBuffer;
    std::unique_ptr<CPortInfo> mpInfo;
    PORT_STATE mReadState = PORT_NOT_READY;
    PORT_STATE mWriteState = PORT_NOT_READY;
};

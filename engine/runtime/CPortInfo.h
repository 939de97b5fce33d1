#pragma once

#include "IPortInfo.h"

#include <atomic>
#include <string>

// The record of one port. The connection changes only through the port
// manager's Connect and Disconnect.
class CPortInfo : public IPortInfo {
public:
    CPortInfo(int pid, int mid, int portNumber, int connection, std::wstring name, bool isGlobal)
        : mPID(pid), mMID(mid), mPortNumber(portNumber), mConnection(connection), mName(std::move(name)),
          mIsGlobal(isGlobal)
    {
    }

    int GetPID() override { return mPID; }
    int GetMID() override { return mMID; }
    int GetPortNumber() override { return mPortNumber; }
    const wchar_t* GetName() override { return mName.c_str(); }
    bool IsGlobal() override { return mIsGlobal; }
    int GetConnection() override { return mConnection; }

    void SetConnection(int pid) { mConnection = pid; }
    // An input port's reader takes only its first channels; -1: all of them.
    // Set by the reader's module at any time, read by the writer's.
    int GetChannelLimit() const { return mChannelLimit.load(); }
    void SetChannelLimit(int channels) { mChannelLimit.store(channels); }

private:
    int mPID;
    int mMID;
    int mPortNumber;
    int mConnection;
    std::wstring mName;
    bool mIsGlobal;
    std::atomic<int> mChannelLimit{-1};
};

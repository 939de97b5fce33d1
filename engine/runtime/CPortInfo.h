#pragma once

#include "IPortInfo.h"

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

private:
    int mPID;
    int mMID;
    int mPortNumber;
    int mConnection;
    std::wstring mName;
    bool mIsGlobal;
};

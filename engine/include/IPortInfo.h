#pragma once

// What the engine tells about one port.
class IPortInfo {
public:
    virtual ~IPortInfo() = default;
    virtual int GetPID() = 0;
    virtual int GetMID() = 0;
    virtual int GetPortNumber() = 0;
    // Valid while the port exists.
    virtual const wchar_t* GetName() = 0;
    virtual bool IsGlobal() = 0;
    // PID of the connected port; 0 when none.
    virtual int GetConnection() = 0;
};

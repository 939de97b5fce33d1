#pragma once

class IPortBase;

// Makes the buffers of one built-in port type.
class IPortFactory {
public:
    virtual ~IPortFactory() = default;
    // A new, unallocated buffer for the port with that PID; the caller owns it.
    virtual IPortBase* Create(int pid) = 0;
};

#pragma once

#include "CLibraryProxy.h"

#include <memory>

// A port library with the count of its live buffers over every port type
// registered from it. Its buffers' code lives in the library, so it closes
// only when none of those types has a buffer left.
class CPortLibrary {
public:
    explicit CPortLibrary(std::unique_ptr<CLibraryProxy> proxy) : mProxy(std::move(proxy)) {}

    CLibraryProxy& Proxy() { return *mProxy; }
    int GetBufferCount() const { return mBufferCount; }
    void AddBuffer() { ++mBufferCount; }
    void RemoveBuffer()
    {
        if (mBufferCount > 0)
            --mBufferCount;
    }
    void CloseIfUnused()
    {
        if (mBufferCount == 0)
            mProxy->Close();
    }

private:
    std::unique_ptr<CLibraryProxy> mProxy;
    int mBufferCount = 0;
};

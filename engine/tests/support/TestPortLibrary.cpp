// A port library for the tests: its buffers keep one block and count
// themselves, so a test can see when the engine destroys them.
#include "IPortBase.h"

#include <cstddef>
#include <vector>

namespace {

int gLiveBuffers = 0;

class TestBuffer : public IPortBase {
public:
    explicit TestBuffer(int pid) : mPid(pid) { ++gLiveBuffers; }
    ~TestBuffer() override { --gLiveBuffers; }

    int Allocate(int channels, int channelSize) override
    {
        mChannels = channels;
        mChannelSize = channelSize;
        mData.assign(static_cast<std::size_t>(channels) * channelSize, 0.0f);
        return 0;
    }
    int Deallocate() override
    {
        mData.clear();
        mChannels = mChannelSize = 0;
        return 0;
    }
    int Flush() override { return 0; }
    int ReadChannel(int, float*, int) override { return 0; }
    int WriteChannel(int, float*, int) override { return 0; }
    int GetReadAddress(int channel, float*& address) override
    {
        address = mData.data() + channel * mChannelSize;
        return 0;
    }
    int GetWriteAddress(int channel, float*& address) override { return GetReadAddress(channel, address); }
    int ReadDone(int, PORT_STATE& readState, PORT_STATE& writeState) override
    {
        readState = PORT_NOT_READY;
        writeState = PORT_READY;
        return 0;
    }
    int WriteDone(int, PORT_STATE& readState, PORT_STATE& writeState) override
    {
        readState = PORT_READY;
        writeState = PORT_NOT_READY;
        return 0;
    }
    int GetChannels() override { return mChannels; }
    // The PID, while unallocated, so a test can tell which call made it.
    int GetChannelSize() override { return mData.empty() ? mPid : mChannelSize; }

private:
    int mPid;
    int mChannels = 0;
    int mChannelSize = 0;
    std::vector<float> mData;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) IPortBase* CreatePort(int pid)
{
    return new TestBuffer(pid);
}

extern "C" __attribute__((visibility("default"))) int LiveTestPortBuffers()
{
    return gLiveBuffers;
}

#include "CPortManager.h"
#include "PortEventArgs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

namespace {

// Stands in for a render group: keeps the last state its port reported and
// lets the group's thread wait for PORT_READY.
class PortGate : public IEventHandler {
public:
    explicit PortGate(PORT_STATE initial) : mState(initial) {}

    int OnEvent(IEventArgs* args) override
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mState = static_cast<PortEventArgs*>(args)->mState;
        }
        mReady.notify_all();
        return 0;
    }

    // False when the port stays not ready: the two threads wait for each
    // other and would never go on.
    bool WaitReady(const std::atomic<bool>& abort)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mReady.wait_for(lock, std::chrono::seconds(20), [&] { return mState == PORT_READY || abort; }) &&
               !abort;
    }

    void Wake() { mReady.notify_all(); }

private:
    std::mutex mMutex;
    std::condition_variable mReady;
    PORT_STATE mState;
};

constexpr int CHANNELS = 2;
constexpr int CHANNEL_SIZE = 16;
constexpr int BLOCKS = 1000000;

// Exact in a float: identifies the block (within any ring distance), the
// channel and the sample.
float sampleValue(int block, int channel, int index)
{
    return static_cast<float>((((block % 4096) * CHANNEL_SIZE + index) * CHANNELS) + channel);
}

// A connected ring of CHANNELS x CHANNEL_SIZE between two gates.
class RingBufferStress : public ::testing::Test {
protected:
    void SetUp() override
    {
        ports.Refresh();
        out = ports.CreateOutputPort(1, 20, L"Out");
        in = ports.CreateInputPort(2, 20, L"In");
        ASSERT_EQ(0, ports.Connect(out, in));
        ports.GetPort(out)->mPortStateUpdate.AddHandler(&writerGate);
        ports.GetPort(in)->mPortStateUpdate.AddHandler(&readerGate);
        ASSERT_EQ(0, ports.InitializeOutputPort(out, CHANNELS, CHANNEL_SIZE));
    }

    void TearDown() override
    {
        ports.GetPort(out)->mPortStateUpdate.RemoveHandler(&writerGate);
        ports.GetPort(in)->mPortStateUpdate.RemoveHandler(&readerGate);
    }

    CPortManager ports;
    int out = 0;
    int in = 0;
    PortGate writerGate{PORT_READY};
    PortGate readerGate{PORT_NOT_READY};
};

TEST_F(RingBufferStress, MillionBlocksBetweenTwoThreadsWithPartialReads)
{
    std::atomic<bool> abort{false};
    std::atomic<int> stalledAt{-1};
    std::atomic<int> tornAt{-1};
    const auto fail = [&](std::atomic<int>& where, int block) {
        int expected = -1;
        where.compare_exchange_strong(expected, block);
        abort = true;
        writerGate.Wake();
        readerGate.Wake();
    };

    std::thread writer([&] {
        std::mt19937 random(7);
        for (int block = 0; block < BLOCKS && !abort; ++block) {
            if (!writerGate.WaitReady(abort)) {
                fail(stalledAt, block);
                return;
            }
            // The first block in one piece (it is faded in); then random parts.
            int done = 0;
            while (done < CHANNEL_SIZE) {
                const int count = block == 0 ? CHANNEL_SIZE : 1 + static_cast<int>(random() % (CHANNEL_SIZE - done));
                for (int channel = 0; channel < CHANNELS; ++channel) {
                    float* samples = nullptr;
                    ports.PortWriteAddress(out, channel, samples);
                    for (int i = 0; i < count; ++i)
                        samples[i] = sampleValue(block, channel, done + i);
                }
                ports.PortWriteDone(out, count);
                done += count;
            }
        }
    });

    std::thread reader([&] {
        std::mt19937 random(11);
        const float last = static_cast<float>(CHANNEL_SIZE - 1);
        for (int block = 0; block < BLOCKS && !abort; ++block) {
            if (!readerGate.WaitReady(abort)) {
                fail(stalledAt, block);
                return;
            }
            int done = 0;
            while (done < CHANNEL_SIZE) {
                const int count = 1 + static_cast<int>(random() % (CHANNEL_SIZE - done));
                for (int channel = 0; channel < CHANNELS; ++channel) {
                    float* samples = nullptr;
                    ports.PortReadAddress(in, channel, samples);
                    for (int i = 0; i < count; ++i) {
                        const int index = done + i;
                        float expected = sampleValue(block, channel, index);
                        if (block == 0)
                            expected *= static_cast<float>(index) / last;
                        if (samples[i] != expected) {
                            fail(tornAt, block);
                            return;
                        }
                    }
                }
                ports.PortReadDone(in, count);
                done += count;
            }
        }
    });

    writer.join();
    reader.join();
    EXPECT_EQ(-1, stalledAt.load()) << "the threads stopped waiting for each other at this block";
    EXPECT_EQ(-1, tornAt.load()) << "the reader saw samples of another block";
}

// A seek flushes the ring from a third thread while the writer and the reader
// are each in the middle of a part. Every part the reader takes comes from one
// block and never from an older one than the last, and both sides go on after
// every flush. The writer puts the block's number in channel 0 and 1 in
// channel 1: a fade after a flush scales both alike, so their ratio still
// names the block.
TEST_F(RingBufferStress, FlushesFromAThirdThreadWhileBothSidesWork)
{
    constexpr int FLUSHES = 3000;
    // Fixed parts, as modules write and read: after a flush both sides start
    // again at a block's start, so a part never spans two blocks.
    constexpr int WRITE_PART = 8;
    constexpr int READ_PART = 4;
    static_assert(CHANNELS == 2 && CHANNEL_SIZE % WRITE_PART == 0 && WRITE_PART % READ_PART == 0);
    std::atomic<bool> end{false};
    std::atomic<int> stalledAt{-1};
    std::atomic<long> tornAt{-1};
    std::atomic<long> partsRead{0};
    const auto finish = [&] {
        end = true;
        writerGate.Wake();
        readerGate.Wake();
    };

    std::thread writer([&] {
        for (int block = 1; !end; ++block) {
            for (int done = 0; done < CHANNEL_SIZE && !end; done += WRITE_PART) {
                if (!writerGate.WaitReady(end))
                    break;
                float* samples = nullptr;
                ports.PortWriteAddress(out, 0, samples);
                std::fill(samples, samples + WRITE_PART, static_cast<float>(block));
                ports.PortWriteAddress(out, 1, samples);
                std::fill(samples, samples + WRITE_PART, 1.0f);
                ports.PortWriteDone(out, WRITE_PART);
            }
        }
    });

    std::thread reader([&] {
        long newest = 0;
        for (long part = 0; !end; ++part) {
            if (!readerGate.WaitReady(end))
                break;
            float samples[CHANNELS][READ_PART] = {};
            for (int channel = 0; channel < CHANNELS; ++channel) {
                float* from = nullptr;
                ports.PortReadAddress(in, channel, from);
                std::copy(from, from + READ_PART, samples[channel]);
            }
            ports.PortReadDone(in, READ_PART);
            long block = 0;
            for (int i = 0; i < READ_PART; ++i) {
                if (samples[1][i] == 0.0f) {
                    if (samples[0][i] != 0.0f)
                        tornAt = part;
                    continue;
                }
                const long named = std::lround(samples[0][i] / samples[1][i]);
                if ((block != 0 && named != block) || named < newest)
                    tornAt = part;
                block = named;
            }
            newest = std::max(newest, block);
            ++partsRead;
        }
    });

    for (int flush = 0; flush < FLUSHES && tornAt < 0; ++flush) {
        const long before = partsRead;
        ports.Flush(out);
        // The part the reader may hold ends the old block; the one after it
        // was written after the flush. Twenty seconds without it is a stall.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (partsRead < before + 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        if (partsRead < before + 2) {
            stalledAt = flush;
            break;
        }
    }
    finish();
    writer.join();
    reader.join();
    EXPECT_EQ(-1, stalledAt.load()) << "the two sides stopped going on after this flush";
    EXPECT_EQ(-1, tornAt.load()) << "this part mixed blocks or came from an older block";
}

}  // namespace

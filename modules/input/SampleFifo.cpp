/*
 * Keeps the waiting samples between mHead and mTail in a vector that does not wrap round. Until
 * Reset has given it room, and after Release, appending stores nothing.
 */
#include "SampleFifo.h"

#include <algorithm>
#include <cstring>

void SampleFifo::Reset(size_t capacity)
{
    mStorage.assign(capacity, 0.0f);
    Clear();
}

void SampleFifo::Release()
{
    std::vector<float>().swap(mStorage);
    Clear();
}

size_t SampleFifo::AppendStrided(const float* first, size_t stride, size_t count)
{
    // With capacity 8, head 5 and tail 8, the 3 samples left move to the front and free 5 places;
    // memmove allows the overlap.
    if (mTail + count > mStorage.size() && mHead > 0) {
        // Move what is left to the front, once per refill at most.
        std::memmove(mStorage.data(), mStorage.data() + mHead, Size() * sizeof(float));
        mTail -= mHead;
        mHead = 0;
    }
    const size_t appended = std::min(count, mStorage.size() - mTail);
    float* out = mStorage.data() + mTail;
    for (size_t i = 0; i < appended; ++i)
        out[i] = first[i * stride];
    mTail += appended;
    return appended;
}

size_t SampleFifo::Take(float* out, size_t count)
{
    const size_t taken = std::min(count, Size());
    std::memcpy(out, mStorage.data() + mHead, taken * sizeof(float));
    mHead += taken;
    // Emptied, it starts at the front again, which spares the next append a move.
    if (mHead == mTail)
        Clear();
    return taken;
}

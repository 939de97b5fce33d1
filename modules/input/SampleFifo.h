#pragma once

#include <cstddef>
#include <vector>

// One channel's decoded samples, oldest first, in storage allocated once so
// that appending and taking on the render thread never allocate.
class SampleFifo {
public:
    // Allocates room for capacity samples and empties the sequence.
    void Reset(size_t capacity);
    void Release();
    void Clear() { mHead = mTail = 0; }

    size_t Size() const { return mTail - mHead; }
    size_t Capacity() const { return mStorage.size(); }

    // Appends count samples taken every stride samples from first; what
    // does not fit is dropped. Returns the number appended.
    size_t AppendStrided(const float* first, size_t stride, size_t count);
    // Moves up to count of the oldest samples to out. Returns the number moved.
    size_t Take(float* out, size_t count);

private:
    std::vector<float> mStorage;
    size_t mHead = 0;
    size_t mTail = 0;
};

/*
 * Passes downloaded bytes from one thread to another through a vector that starts at stream offset
 * mBase. Every method here takes mMutex, and the two waits sleep on mChanged, which is notified
 * when bytes, the beginning or the end arrive. The end of the data, mBase plus the vector's size,
 * never shrinks, because dropping bytes raises mBase by as much as it removes. append does not
 * check the window itself: the download side has to ask hasRoom first.
 */
#include "NetworkBuffer.h"

#include <algorithm>
#include <cstring>

#include "bass.h"

namespace sonvia::bass {

namespace {
// A server may announce any size; memory is taken as the bytes come.
constexpr int64_t kMaxReserve = int64_t(32) << 20;
} // namespace

void NetworkBuffer::begin(int64_t totalSize)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mBegun)
        return;
    mBegun = true;
    mTotalSize = totalSize;
    // An unknown size (-1) fails the first test and a 300 MiB stream the second; both are treated
    // as live.
    mWhole = totalSize >= 0 && totalSize <= kMaxWholeBytes;
    if (mWhole)
        mBytes.reserve(static_cast<size_t>(std::min(totalSize, kMaxReserve)));
    mChanged.notify_all();
}

void NetworkBuffer::append(const unsigned char* data, size_t size)
{
    if (size == 0)
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    // Bytes that arrive after finish or cancel are discarded, so a reader that saw the end sees no
    // more data appear.
    if (mFinished)
        return;
    mBytes.insert(mBytes.end(), data, data + size);
    mChanged.notify_all();
}

void NetworkBuffer::finish(int error)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // The first end stands: a finish that follows cancel does not replace its error.
    if (mFinished)
        return;
    mFinished = true;
    mFinishError = error;
    mChanged.notify_all();
}

bool NetworkBuffer::hasRoom() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mWhole || !mFlowControl)
        return true;
    // The unread count is the end of the data minus the reader's offset. It is negative after a
    // seek past the end, which leaves room for the download to catch up.
    return mBase + static_cast<int64_t>(mBytes.size()) - mReadPosition < mWindowBytes;
}

int NetworkBuffer::waitUntilBegun()
{
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [&] { return mBegun || mFinished; });
    // A stream that began and has failed since still gives BASS_OK, so that the bytes it did bring
    // can be read.
    if (mBegun)
        return BASS_OK;
    return mFinishError != BASS_OK ? mFinishError : BASS_ERROR_FILEOPEN;
}

int64_t NetworkBuffer::copy(int64_t offset, void* out, int64_t size) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Dropped bytes (-1) must differ from bytes not there yet (0), as waiting helps only with the
    // latter.
    if (offset < mBase)
        return -1;
    const int64_t end = mBase + static_cast<int64_t>(mBytes.size());
    if (offset >= end || size <= 0)
        return 0;
    const int64_t count = std::min(size, end - offset);
    std::memcpy(out, mBytes.data() + (offset - mBase), static_cast<size_t>(count));
    return count;
}

bool NetworkBuffer::waitForMore(int64_t have)
{
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [&] { return mFinished || mBase + static_cast<int64_t>(mBytes.size()) > have; });
    // Tested again because the wait also ends on mFinished, and the last bytes may have come
    // before that.
    return mBase + static_cast<int64_t>(mBytes.size()) > have;
}

void NetworkBuffer::setReadPosition(int64_t offset)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mReadPosition = offset;
    if (mWhole || !mFlowControl)
        return;
    // Drop in large steps, so the bytes left behind move rarely.
    const int64_t keepFrom = std::min(offset, mBase + static_cast<int64_t>(mBytes.size())) - kKeepBehind;
    // With 64 KiB kept behind, a reader at 100000 gives keepFrom 34464 and nothing moves; at
    // 131072 it gives 65536, so the first 64 KiB go and mBase becomes 65536.
    if (keepFrom - mBase >= kKeepBehind) {
        mBytes.erase(mBytes.begin(), mBytes.begin() + (keepFrom - mBase));
        mBase = keepFrom;
    }
}

void NetworkBuffer::startFlowControl()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mFlowControl = true;
}

void NetworkBuffer::cancel()
{
    std::lock_guard<std::mutex> lock(mMutex);
    // A download that had already ended keeps its own result.
    if (!mFinished) {
        mFinished = true;
        mFinishError = BASS_ERROR_HANDLE;
    }
    mChanged.notify_all();
}

int64_t NetworkBuffer::downloaded() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mBase + static_cast<int64_t>(mBytes.size());
}

int64_t NetworkBuffer::totalSize() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mTotalSize;
}

int64_t NetworkBuffer::firstKept() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mBase;
}

bool NetworkBuffer::keepsEverything() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mWhole;
}

bool NetworkBuffer::finished() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mFinished;
}

int NetworkBuffer::finishError() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mFinishError;
}

} // namespace sonvia::bass

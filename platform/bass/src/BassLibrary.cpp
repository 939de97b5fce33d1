/*
 * Holds the state that the exported calls share. One mutex ties the initialised flag to adding
 * streams and to emptying the table, while the configuration values are atomics that are read and
 * written without it. A stream can be added only between initialise and release.
 */
#include "BassLibrary.h"

namespace sonvia::bass {

BassLibrary& BassLibrary::instance()
{
    // The language runs this initialisation once, even when several threads make the first call
    // together.
    static BassLibrary* library = new BassLibrary;
    return *library;
}

int BassLibrary::initialise(int device)
{
    if (device != BASS_DEVICE_NOSOUND)
        return BASS_ERROR_DEVICE;
    std::lock_guard<std::mutex> lock(mMutex);
    if (mInitialised)
        return BASS_ERROR_ALREADY;
    mInitialised = true;
    return BASS_OK;
}

int BassLibrary::release()
{
    std::vector<std::shared_ptr<Stream>> freed;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mInitialised)
            return BASS_ERROR_INIT;
        // Flag and table change under the same lock. A stream added by another thread is therefore
        // either among those shut down below or refused by addStream.
        mInitialised = false;
        freed = mStreams.removeAll();
    }
    // The streams close here, outside the lock, unless another thread still
    // uses one; their downloads and callbacks end in any case.
    for (const std::shared_ptr<Stream>& stream : freed)
        stream->shutdown();
    return BASS_OK;
}

bool BassLibrary::initialised() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mInitialised;
}

bool BassLibrary::setConfig(DWORD option, DWORD value)
{
    switch (option) {
    case BASS_CONFIG_NET_TIMEOUT:
        mNetTimeout = value;
        return true;
    case BASS_CONFIG_NET_BUFFER:
        mNetBuffer = value;
        return true;
    case BASS_CONFIG_NET_PREBUF:
        mNetPrebuffer = value;
        return true;
    case BASS_CONFIG_NET_READTIMEOUT:
        mNetReadTimeout = value;
        return true;
    default:
        return false;
    }
}

DWORD BassLibrary::config(DWORD option) const
{
    switch (option) {
    case BASS_CONFIG_NET_TIMEOUT:
        return mNetTimeout;
    case BASS_CONFIG_NET_BUFFER:
        return mNetBuffer;
    case BASS_CONFIG_NET_PREBUF:
        return mNetPrebuffer;
    case BASS_CONFIG_NET_READTIMEOUT:
        return mNetReadTimeout;
    // An unknown option cannot be told from a stored 0 here; only setConfig reports it.
    default:
        return 0;
    }
}

HSTREAM BassLibrary::addStream(std::shared_ptr<Stream> stream, int* error)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mInitialised) {
        *error = BASS_ERROR_INIT;
        return 0;
    }
    const HSTREAM handle = mStreams.add(std::move(stream));
    *error = handle ? BASS_OK : BASS_ERROR_MEM;
    return handle;
}

} // namespace sonvia::bass

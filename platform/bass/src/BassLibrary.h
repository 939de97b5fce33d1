#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "HandleTable.h"
#include "PluginRegistry.h"
#include "Stream.h"
#include "bass.h"

namespace sonvia::bass {

// The process-wide state behind the BASS calls: whether BASS_Init ran, the
// configuration, the streams and the add-ons.
class BassLibrary {
public:
    // Never destroyed, so that no call made during process exit meets a dead table.
    static BassLibrary& instance();

    int initialise(int device);
    int release();
    bool initialised() const;

    // False for an option that is not known.
    bool setConfig(DWORD option, DWORD value);
    // The stored value of a known option (the network streams read them).
    DWORD config(DWORD option) const;

    // Adds a stream unless BASS has been freed meanwhile; 0 with *error set then.
    HSTREAM addStream(std::shared_ptr<Stream> stream, int* error);
    std::shared_ptr<Stream> findStream(DWORD handle) const { return mStreams.find(handle); }
    std::shared_ptr<Stream> removeStream(DWORD handle) { return mStreams.remove(handle); }

    PluginRegistry& plugins() { return mPlugins; }

private:
    BassLibrary() : mStreams(HandleTable<Stream>::Stream) {}

    mutable std::mutex mMutex;
    bool mInitialised = false;
    std::atomic<DWORD> mNetTimeout{5000};
    std::atomic<DWORD> mNetBuffer{5000};
    std::atomic<DWORD> mNetPrebuffer{75};
    std::atomic<DWORD> mNetReadTimeout{0};
    HandleTable<Stream> mStreams;
    PluginRegistry mPlugins;
};

} // namespace sonvia::bass

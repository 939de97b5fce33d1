#pragma once

#include <string>

namespace Sonvia::UI {

// The one-player lock: an exclusive flock(2) on a file in the user's private
// runtime folder. The kernel lets it go when its holder ends, however it ends,
// so nothing a killed start leaves there (an empty file, one whose number is
// not written yet, a number since taken by another process) holds it, and a
// holder that lives keeps it however long its start takes. The file's text,
// the holder's process number, is for people; no start reads it.
class InstanceLock {
public:
    enum class Taken {
        Yes,    // this process holds it
        Held,   // a live process holds it
        Failed  // it cannot be used (see the error)
    };

    InstanceLock() = default;
    // Release().
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Taken Take(const std::string& path, std::string& error);
    // Removes the file, then lets the lock go; nothing when it is not held.
    void Release();
    bool IsHeld() const { return mDescriptor >= 0; }

private:
    int mDescriptor = -1;
    std::string mPath;
};

}  // namespace Sonvia::UI

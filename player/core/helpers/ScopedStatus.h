#pragma once

#include <string>

namespace Sonvia::Services {
class StatusManager;
}

namespace Sonvia::Helpers {

// Shows a status-line text for the life of the object: pushed on the status
// manager (the core's when none is given) and cleared again at the end of
// the scope. Without a status manager it does nothing.
class ScopedStatus {
public:
    explicit ScopedStatus(const wchar_t* text);
    ScopedStatus(Services::StatusManager* manager, const std::wstring& text);
    ~ScopedStatus();
    ScopedStatus(const ScopedStatus&) = delete;
    ScopedStatus& operator=(const ScopedStatus&) = delete;

private:
    Services::StatusManager* mManager;
    int mIndex = -1;
};

}  // namespace Sonvia::Helpers

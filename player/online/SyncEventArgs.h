#pragma once

#include "events/EventArgs.h"

#include <string>

namespace Sonvia::Services {

// Arguments of the synchronisation service's events: one path or file name.
class SyncEventArgs : public EventArgs {
public:
    explicit SyncEventArgs(std::wstring text) : mText(std::move(text)) {}
    const std::wstring& GetText() const { return mText; }

private:
    std::wstring mText;
};

}  // namespace Sonvia::Services

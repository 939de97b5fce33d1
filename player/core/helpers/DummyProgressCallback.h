#pragma once

#include "api/IProgressCallback.h"

namespace Sonvia::Helpers {

// The progress sink that stands for "none": never cancelled, ignores
// progress, and shows "****".
class DummyProgressCallback : public API::IProgressCallback {
public:
    bool IsCancelled() override { return false; }
    void Cancel() override {}
    void NotifyProgress(int) override {}
    std::wstring GetProgressText() override { return L"****"; }
    SONVIA_RESERVED_SLOTS
};

}  // namespace Sonvia::Helpers

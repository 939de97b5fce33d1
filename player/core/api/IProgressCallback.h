#pragma once

#include "api/IBase.h"

#include <string>

namespace Sonvia::API {

// A long-running job as the status line shows it: its text, its progress, and
// a way for the user to cancel it. Jobs hand one to the status manager
// (BeginProgress) while they run.
class IProgressCallback : public IBase {
public:
    SONVIA_INTERFACE(IID_IProgressCallback, IBase)
    virtual bool IsCancelled() = 0;
    virtual void Cancel() = 0;
    // Percent done, or a negative value while unknown.
    virtual void NotifyProgress(int percent) = 0;
    // What the job is doing, for the status line's cancel button.
    virtual std::wstring GetProgressText() = 0;
};

}  // namespace Sonvia::API

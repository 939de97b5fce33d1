#pragma once

#include <wx/thread.h>

#include <atomic>

namespace Sonvia::Services
{

class ImportManager;

// The import manager's worker thread: a joinable wxWidgets thread that runs
// the manager's worker body once and then says it has finished, so that the
// GUI thread joins it without waiting on a thread that waits for the GUI.
class ImportWorker : public wxThread
{
public:
    explicit ImportWorker(ImportManager& manager) : wxThread(wxTHREAD_JOINABLE), mManager(manager) {}

    // True once the body has returned; joining then takes no time.
    bool HasFinished() const { return mFinished.load(); }

protected:
    ExitCode Entry() override;

private:
    ImportManager& mManager;
    std::atomic<bool> mFinished{false};
};

} // namespace Sonvia::Services

#pragma once

namespace sonvia::installer {

// The installer that shows the pane: the state it reports and the
// navigation the pane asks of it.
class IInstallerHost {
public:
    virtual ~IInstallerHost() = default;

    virtual bool InstallationStarted() const = 0;
    virtual bool InstallationSucceeded() const = 0;
    virtual void GotoNextPane() = 0;
    virtual void SetPreviousEnabled(bool enabled) = 0;
};

} // namespace sonvia::installer

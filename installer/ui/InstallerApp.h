#pragma once

#include <wx/app.h>

#include "InstallerRun.h"

namespace sonvia::installer {

class InstallerFrame;

// The installer program's application object: shows the frame and ends
// when it closes. The run says where to download from and receives the
// installed file.
class InstallerApp : public wxApp {
public:
    explicit InstallerApp(InstallerRun& run) : mRun(run) {}

    bool OnInit() override;

    // The frame while it is open.
    InstallerFrame* Frame() const { return mFrame; }

private:
    InstallerRun& mRun;
    InstallerFrame* mFrame = nullptr;
};

} // namespace sonvia::installer

#pragma once

#include <wx/frame.h>

#include <memory>

#include "Corvish.h"
#include "IInstallerHost.h"
#include "IInstallerPaneView.h"
#include "InstallerRun.h"

class wxButton;
class wxRadioButton;

namespace sonvia::installer {

class DownloadSheet;

// A one-page installer around the pane: the pane's question with Go Back
// and Continue. The frame is its own installer: the installation has
// started and succeeded, and moving on past the pane ends the run.
class InstallerFrame : public wxFrame, private IInstallerHost, private IInstallerPaneView {
public:
    explicit InstallerFrame(InstallerRun& run);
    ~InstallerFrame() override;

    // Enters the pane; call once the frame is shown.
    void Enter();

    wxRadioButton* YesButton() const { return mYes; }
    wxRadioButton* NoButton() const { return mNo; }
    wxButton* ContinueButton() const { return mContinue; }
    DownloadSheet* Sheet() const { return mSheet; }

private:
    // IInstallerHost
    bool InstallationStarted() const override { return true; }
    bool InstallationSucceeded() const override { return true; }
    void GotoNextPane() override;
    void SetPreviousEnabled(bool enabled) override;

    // IInstallerPaneView
    bool YesSelected() const override;
    void ShowProgress() override;
    void SetProgress(int64_t maximum, int64_t value) override;
    void SetSizeText(const std::string& text) override;
    void CloseProgress() override;
    AlertAnswer ShowErrorAlert(const std::string& title, const std::string& message, const std::string& retry,
                               const std::string& skip) override;

    void Finish();

    InstallerRun& mRun;
    std::unique_ptr<Corvish> mPane;
    wxRadioButton* mYes;
    wxRadioButton* mNo;
    wxButton* mBack;
    wxButton* mContinue;
    DownloadSheet* mSheet = nullptr;
    bool mFinishing = false;
};

} // namespace sonvia::installer

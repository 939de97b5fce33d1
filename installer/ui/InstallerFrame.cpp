/*
 * Shows the pane's question in a window and acts as both the host and the view that the pane calls
 * back. Button clicks go to the pane, which answers through GotoNextPane, ShowProgress or
 * ShowErrorAlert. Work that must wait, such as download reports and the end of the run, is posted
 * with CallAfter to the window's own thread. Enter starts the pane and Finish hands its result to
 * the run before the window goes.
 */
#include "InstallerFrame.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "DownloadSheet.h"
#include "LogLineText.h"

namespace sonvia::installer {

namespace {

wxString fromUtf8(const std::string& text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

} // namespace

InstallerFrame::InstallerFrame(InstallerRun& run)
    : wxFrame(nullptr, wxID_ANY, "Sonvia Installer"), mRun(run)
{
    // Both interfaces are private bases, so the conversion has to be made here inside a member;
    // make_unique could not make it.
    IInstallerHost& host = *this;
    IInstallerPaneView& view = *this;
    // The pane comes before the controls because the title is read from it. The control pointers
    // are not set yet, so nothing may call the view methods that use them until the layout below
    // is done.
    mPane = std::make_unique<Corvish>(host, view, mRun.configuration, TextTable(), mRun.log);
    SetTitle(fromUtf8(mPane->Title()));

    auto* panel = new wxPanel(this);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* heading = new wxStaticText(panel, wxID_ANY, fromUtf8(mPane->Title()));
    heading->SetFont(heading->GetFont().Bold().Scaled(1.3f));
    column->Add(heading, 0, wxALL, 12);
    auto* question = new wxStaticText(
        panel, wxID_ANY,
        "Sonvia plays AAC, M4A and MP4 files with a separate decoder add-on.\n"
        "Download the AAC decoder now?");
    column->Add(question, 0, wxLEFT | wxRIGHT | wxBOTTOM, 12);
    // wxRB_GROUP starts a group that mNo then joins, so choosing one clears the other.
    mYes = new wxRadioButton(panel, wxID_ANY, "Yes, download the AAC decoder", wxDefaultPosition, wxDefaultSize,
                             wxRB_GROUP);
    mNo = new wxRadioButton(panel, wxID_ANY, "No, not now");
    mYes->SetValue(true);
    column->Add(mYes, 0, wxLEFT | wxRIGHT | wxBOTTOM, 12);
    column->Add(mNo, 0, wxLEFT | wxRIGHT | wxBOTTOM, 12);
    column->AddStretchSpacer();
    column->Add(new wxStaticLine(panel), 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    mBack = new wxButton(panel, wxID_BACKWARD, "Go Back");
    mContinue = new wxButton(panel, wxID_FORWARD, "Continue");
    buttons->Add(mBack, 0, wxRIGHT, 6);
    buttons->Add(mContinue, 0);
    column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 12);
    panel->SetSizer(column);
    auto* whole = new wxBoxSizer(wxVERTICAL);
    whole->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(whole);
    SetMinSize(wxSize(520, 280));
    SetSize(wxSize(std::max(GetSize().x, 520), std::max(GetSize().y, 280)));

    mContinue->SetDefault();
    mContinue->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { mPane->ShouldExitPane(PaneDirection::Forward); });
    mBack->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { mPane->ShouldExitPane(PaneDirection::Backward); });

    // Reports of the download thread come back on this thread.
    mPane->Events().SetWakeHandler([this] { CallAfter([this] { mPane->ProcessDownloadEvents(); }); });
}

InstallerFrame::~InstallerFrame()
{
    // No report may reach a frame that is going; then the threads stop.
    mPane->Events().SetWakeHandler(nullptr);
    // Reset in the body, the pane goes while the host and view it was given are still whole.
    mPane.reset();
}

void InstallerFrame::Enter()
{
    // GotoNextPane may be called during this step. It then sets mFinishing, and the pane is not
    // told that it was entered.
    mPane->WillEnterPane(PaneDirection::Forward);
    if (!mFinishing)
        mPane->DidEnterPane(PaneDirection::Forward);
}

void InstallerFrame::GotoNextPane()
{
    // The pane is in the middle of a call: the frame goes once it returns.
    if (mFinishing)
        return;
    // Set before posting, so that a second call cannot queue a second Finish and with it a second
    // Destroy.
    mFinishing = true;
    CallAfter([this] { Finish(); });
}

void InstallerFrame::Finish()
{
    // The result is copied out first, because the pane is destroyed together with the frame.
    mRun.installedFile = mPane->InstalledFile();
    CloseProgress();
    Destroy();
}

void InstallerFrame::SetPreviousEnabled(bool enabled)
{
    mBack->Enable(enabled);
}

bool InstallerFrame::YesSelected() const
{
    return mYes->GetValue();
}

void InstallerFrame::ShowProgress()
{
    if (!mSheet)
        mSheet = new DownloadSheet(this, [this] { mPane->CancelDownload(); });
    // The sheet is shown without being modal, so the frame still takes clicks; disabling Continue
    // keeps it from being pressed again meanwhile.
    mContinue->Disable();
    mSheet->Show();
}

void InstallerFrame::SetProgress(int64_t maximum, int64_t value)
{
    if (mSheet)
        mSheet->SetProgress(maximum, value);
}

void InstallerFrame::SetSizeText(const std::string& text)
{
    if (mSheet)
        mSheet->SetSizeText(fromUtf8(text));
}

void InstallerFrame::CloseProgress()
{
    if (mSheet) {
        mSheet->Destroy();
        // Clearing the pointer at once makes later progress calls do nothing and lets the next
        // ShowProgress build a new sheet.
        mSheet = nullptr;
    }
    mContinue->Enable();
}

AlertAnswer InstallerFrame::ShowErrorAlert(const std::string& title, const std::string& message,
                                           const std::string& retry, const std::string& skip)
{
    // The title leads inside the box too: without a window manager, or with
    // one that hides dialog captions, it would not be seen at all.
    wxMessageDialog alert(this, fromUtf8(title), fromUtf8(title), wxYES_NO | wxYES_DEFAULT | wxICON_INFORMATION);
    // What went wrong may hold an address or a path: as the log writes it.
    alert.SetExtendedMessage(LogLinesText(fromUtf8(message).ToStdWstring()));
    alert.SetYesNoLabels(fromUtf8(retry), fromUtf8(skip));
    // The custom labels do not change the result codes: the retry text sits on Yes and the skip
    // text on No.
    switch (alert.ShowModal()) {
    case wxID_YES:
        return AlertAnswer::Retry;
    case wxID_NO:
        return AlertAnswer::Skip;
    default:
        return AlertAnswer::Other;
    }
}

} // namespace sonvia::installer

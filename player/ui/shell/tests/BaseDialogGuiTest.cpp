// The program's dialogs leave the keyboard where the user put it: closing
// one never hands the focus to a browser panel.
#include "BaseDialog.h"
#include "FocusedBrowserPanel.h"

#include "GuiTesting.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace {

using Sonvia::Testing::RunUntil;

// A plain panel stands in for the browser panel and counts the focus events it gets from before
// the frame is shown, so even a brief visit of the focus during the close fails the test.
TEST(BaseDialog, ClosingOneNeverMovesTheFocusToABrowserPanel)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Dialog focus", wxPoint(0, 0), wxSize(500, 300));
    wxArrayString rows;
    rows.Add("first");
    rows.Add("second");
    auto* list = new wxListBox(frame, wxID_ANY, wxDefaultPosition, wxSize(200, 200), rows);
    auto* browser = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(200, 200));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(list, 1, wxEXPAND);
    sizer->Add(browser, 1, wxEXPAND);
    frame->SetSizer(sizer);
    int browserFocused = 0;
    browser->Bind(wxEVT_SET_FOCUS, [&](wxFocusEvent& event) {
        ++browserFocused;
        // Skipped so that wxWidgets still does its own focus handling.
        event.Skip();
    });
    frame->Show();
    ASSERT_TRUE(RunUntil([&] { return frame->IsShownOnScreen(); }));
    wxWindow* previous = Sonvia::UI::SetFocusedBrowserPanel(browser);

    Sonvia::Testing::Click(list);
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == list; }));

    // Placed at x 520, right of the 500 wide frame, so the two do not overlap.
    auto* dialog = new Sonvia::UI::BaseDialog(frame, wxID_ANY, "Plain", wxPoint(520, 0), wxSize(200, 100));
    dialog->Show();
    ASSERT_TRUE(RunUntil([&] { return dialog->IsShownOnScreen(); }));

    // Closed through its close box.
    dialog->Close();
    ASSERT_TRUE(RunUntil([&] { return !dialog->IsShown(); }));
    // Focus changes may still be queued once the dialog is hidden; they are handled before the
    // checks.
    Sonvia::Testing::ProcessEvents();
    EXPECT_EQ(0, browserFocused);
    EXPECT_NE(browser, wxWindow::FindFocus());

    // Put back before the frame goes, since its child panel is destroyed with it.
    Sonvia::UI::SetFocusedBrowserPanel(previous);
    frame->Destroy();
    Sonvia::Testing::ProcessEvents();
}

}  // namespace

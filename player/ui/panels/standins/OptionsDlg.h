#pragma once

class wxWindow;

namespace Sonvia::UI::Panels::StandIns {

// Holds the place of the options dialog until it is built: it notes (and
// logs) which page was asked for and shows nothing. Pages: 0 Echoverse,
// 1 audio, 2 import, 3 plug-ins.
class OptionsDlg {
public:
    static void ShowOptions(wxWindow* parent, int page);

    // What was asked so far (tests).
    static int GetLastPage();
    static int GetShowCount();
    static void Reset();
};

}  // namespace Sonvia::UI::Panels::StandIns

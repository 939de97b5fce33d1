#pragma once

#include <cstddef>

class wxDialog;

namespace Sonvia::UI {

// The program's message boxes and text prompts while they are up, innermost
// last, so that a request to close the program can end them: a box left
// open would keep the main loop in its modal loop. GUI thread only.
class OpenDialogs {
public:
    // Records the dialog for the life of the guard (around ShowModal).
    class Scope {
    public:
        explicit Scope(wxDialog* dialog);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        wxDialog* mDialog;
    };

    // Ends every recorded dialog that is modal with wxID_CANCEL.
    static void CancelAll();
    static std::size_t Count();
};

}  // namespace Sonvia::UI

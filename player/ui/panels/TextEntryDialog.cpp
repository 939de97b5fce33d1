#include "TextEntryDialog.h"

#include "BoxText.h"
#include "OpenDialogs.h"

#include <wx/app.h>

namespace Sonvia::UI {
namespace {

// A prompt's own lines besides its text, in lines of text: the caption, the
// borders, the field and the buttons.
constexpr int PromptLines = 10;

const wxWindow* Over(const wxWindow* parent)
{
    return parent != nullptr ? parent : wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
}

}  // namespace

TextEntryDialog::TextEntryDialog(wxWindow* parent, const wxString& message, const wxString& caption,
                                 const wxString& value, long style, const wxPoint& position)
    : wxTextEntryDialog(parent, BoxText::ForBox(message, caption, Over(parent), PromptLines), caption, value, style,
                        position)
{
}

int TextEntryDialog::ShowModal()
{
    return OpenDialogs::ShowModal(*this, [this] { return wxTextEntryDialog::ShowModal(); }, OpenDialogs::Kind::Box);
}

}  // namespace Sonvia::UI

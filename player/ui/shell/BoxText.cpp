#include "BoxText.h"

#include <wx/arrstr.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/window.h>

#include <algorithm>

namespace Sonvia::UI {
namespace {

// Where a long word is best broken: after a folder's separator, else after
// a mark within a name or an address.
bool IsSlash(wxUniChar c)
{
    return c == '/' || c == '\\';
}

bool IsMark(wxUniChar c)
{
    return c == '-' || c == '_' || c == '.' || c == '?' || c == '&' || c == '=' || c == ':';
}

// The longest start of `word` that fits, at least one character, ending
// after a separator where one is.
size_t FittingStart(const wxString& word, int width, const std::function<int(const wxString&)>& measure)
{
    size_t fits = 1;
    while (fits < word.length() && measure(word.Left(fits + 1)) <= width)
        ++fits;
    for (bool (*separator)(wxUniChar) : {IsSlash, IsMark}) {
        for (size_t at = fits; at > 1; --at) {
            if (separator(word[at - 1]))
                return at;
        }
    }
    return fits;
}

}  // namespace

wxString BoxText::Fitted(const wxString& text, int width, const std::function<int(const wxString&)>& measure)
{
    wxArrayString lines;
    for (const wxString& paragraph : wxSplit(text, '\n', '\0')) {
        wxString line;
        for (wxString word : wxSplit(paragraph, ' ', '\0')) {
            if (word.empty())
                continue;
            const wxString joined = line.empty() ? word : line + ' ' + word;
            if (measure(joined) <= width) {
                line = joined;
                continue;
            }
            if (!line.empty())
                lines.Add(line);
            while (measure(word) > width) {
                const size_t piece = FittingStart(word, width, measure);
                lines.Add(word.Left(piece));
                word = word.Mid(piece);
            }
            line = word;
        }
        lines.Add(line);
    }
    return wxJoin(lines, '\n', '\0');
}

wxString BoxText::Fitted(const wxString& text, wxWindow& box)
{
    const int index = wxDisplay::GetFromWindow(box.GetParent() != nullptr ? box.GetParent() : &box);
    const wxDisplay display(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index));
    const int width = std::max(200, display.GetClientArea().GetWidth() / 2);
    // Measured on the screen in the box's font: the box itself has no
    // toolkit widget to measure with until it is shown.
    wxScreenDC screen;
    screen.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    return Fitted(text, width, [&screen](const wxString& piece) { return screen.GetTextExtent(piece).GetWidth(); });
}

wxString BoxText::WholeMessage(const wxMessageDialogBase& box)
{
    const auto* fitted = dynamic_cast<const FittedMessageBox*>(&box);
    return fitted != nullptr ? fitted->GetWholeMessage() : box.GetMessage();
}

FittedMessageBox::FittedMessageBox(wxWindow* parent, const wxString& message, const wxString& caption, long style,
                                   const wxPoint& position)
    : wxGenericMessageDialog(parent, message, caption, style, position), mWhole(message)
{
    // The toolkit ends a box without Cancel on Escape or the close box with
    // its affirmative button: on a question that is Yes.
    if ((style & wxYES_NO) == wxYES_NO && (style & wxCANCEL) == 0)
        SetEscapeId(wxID_NO);
    SetMessage(BoxText::Fitted(message, *this));
}

}  // namespace Sonvia::UI

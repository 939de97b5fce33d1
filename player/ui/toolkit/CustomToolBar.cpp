/*
 * Lays child windows out in one box sizer and keeps them in a map by window id, through which the
 * later calls by id find them. AddTool and AddLabel dress a new child with the bar's current brush
 * and font and pass it to AddControl, which fits it to the bar's height, colours it, records it
 * and adds it to the sizer. Mouse releases that tools hand over arrive in OnMouse and leave as
 * menu commands to the parent. What an owner hides is remembered apart from the visibility of the
 * windows, so that hiding and showing the whole bar does not lose it.
 */
#include "CustomToolBar.h"

#include "LabelControl.h"
#include "PictureControlEx.h"
#include "UIResources.h"

#include <wx/dcbuffer.h>

namespace Sonvia::UI::Controls {

wxBEGIN_EVENT_TABLE(CustomToolBar, wxPanel)
    EVT_MOUSE_EVENTS(CustomToolBar::OnMouse)
    EVT_ERASE_BACKGROUND(CustomToolBar::OnEraseBackground)
    EVT_PAINT(CustomToolBar::OnPaint)
wxEND_EVENT_TABLE()

CustomToolBar::CustomToolBar(wxWindow* parent, wxWindowID id, int orientation)
{
    // The panel is created in two steps so that this style is set before the window exists; it
    // leaves the background to OnPaint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, wxDefaultPosition, wxDefaultSize, wxNO_BORDER);
    const UIResources& look = UIResources::Get();
    SetForegroundColour(look.ForeColour);
    SetBackgroundColour(look.BackColour);
    Sizer = new wxBoxSizer(orientation == wxHORIZONTAL ? wxHORIZONTAL : wxVERTICAL);
    SetSizer(Sizer);
    BarFont = look.ToolFont.IsOk() ? look.ToolFont : GetFont();
}

void CustomToolBar::AddTool(int id, const wxString& label, const wxBitmap& normal, const wxBitmap& pressed,
                            const wxBitmap& disabled, const wxColour& hoverBackColour,
                            const wxColour& hoverTextColour, int margin, int width, int height)
{
    auto* tool = new PictureControlEx(this, id, 1024);
    if (normal.IsOk())
        tool->SetBitmap(normal);
    if (pressed.IsOk())
        tool->SetPressedBitmap(pressed);
    if (disabled.IsOk())
        tool->SetDisabledBitmap(disabled);
    if (hoverBackColour.IsOk())
        tool->SetHoverBackgroundColour(hoverBackColour);
    if (hoverTextColour.IsOk())
        tool->SetHoverColour(hoverTextColour);
    tool->SetMargin(margin);
    tool->SetFont(BarFont);
    if (normal.IsOk()) {
        tool->SetLabel(label);
        tool->SetTextPosition(ToolTextPosition);
    }
    tool->SetBackgroundBrush(BarBrush);
    // Either dimension may be given alone: width 40 and height -1 on a 24 x 24 tool give 40 x 24.
    // The minimum size is set too because the sizer lays out by it.
    if (width != -1 || height != -1) {
        const wxSize size = tool->GetSize();
        const wxSize wanted(width != -1 ? width : size.GetWidth(), height != -1 ? height : size.GetHeight());
        tool->SetSize(wanted);
        tool->SetMinSize(wanted);
    }
    // The id must be in place before AddControl, which records the window under the id it has
    // then.
    tool->SetId(id);
    AddControl(tool, 0, wxEXPAND | wxTOP | wxBOTTOM, -1);
}

void CustomToolBar::AddLabel(int id, const wxString& text, int width, int height)
{
    auto* label = new LabelControl(this, wxID_ANY, 0);
    label->SetId(id);
    // Minimum size and font come before SetText, which measures the text in that font and takes
    // the larger of the two: with width 100, a text 60 wide gives 100 and one 140 wide gives 140.
    // A width of -1 leaves the text's own.
    label->SetMinSize(wxSize(width, height));
    label->SetBackgroundBrush(BarBrush);
    label->SetFont(BarFont);
    label->SetText(text);
    AddControl(label, 0, wxEXPAND | wxTOP | wxBOTTOM, -1);
}

void CustomToolBar::AddControl(wxWindow* window, int proportion, int flag, int border)
{
    const int barHeight = GetClientSize().GetHeight();
    const wxSize size = window->GetSize();
    // Only children lower than the bar are raised: in a bar 30 high a child of 20 becomes 30,
    // while one of 40 stays. A minimum height that was not set is left unset.
    if (size.GetHeight() < barHeight) {
        window->SetSize(wxSize(size.GetWidth(), barHeight));
        // The sizer lays items out by their minimum size.
        if (window->GetMinSize().GetHeight() != wxDefaultCoord)
            window->SetMinSize(wxSize(window->GetMinSize().GetWidth(), barHeight));
    }
    window->SetForegroundColour(GetForegroundColour());
    window->SetBackgroundColour(GetBackgroundColour());
    // emplace keeps the first window recorded under an id; a second one with the same id is laid
    // out but GetTool does not find it.
    Tools.emplace(window->GetId(), window);
    Sizer->Add(window, proportion, flag, border == -1 ? DefaultBorder : border);
    Sizer->Layout();
}

void CustomToolBar::AddSpacer(int size)
{
    if (size == -1)
        Sizer->AddStretchSpacer(1);
    else
        Sizer->Add(size, size, 0, 0, 0);
}

wxWindow* CustomToolBar::GetTool(int id) const
{
    const auto found = Tools.find(id);
    return found != Tools.end() ? found->second : nullptr;
}

void CustomToolBar::EnableTool(int id, bool enable)
{
    wxWindow* tool = GetTool(id);
    // IsThisEnabled reads the tool's own flag, not the parents', so the comparison holds while the
    // bar itself is disabled.
    if (tool == nullptr || tool->IsThisEnabled() == enable)
        return;
    tool->Enable(enable);
    tool->Refresh();
}

void CustomToolBar::SelectTool(int id)
{
    // The old tool is cleared first, so selecting the same id again ends with it selected. The
    // casts pass over labels and other children that have no selected look.
    if (auto* old = dynamic_cast<PictureControlEx*>(GetTool(SelectedTool)))
        old->SetSelected(false);
    if (auto* tool = dynamic_cast<PictureControlEx*>(GetTool(id))) {
        tool->SetSelected(true);
        SelectedTool = id;
    }
}

void CustomToolBar::ShowTool(int id, bool show, bool relayout)
{
    if (wxWindow* tool = GetTool(id))
        ShowControl(tool, show, relayout);
}

void CustomToolBar::ShowControl(wxWindow* window, bool show, bool relayout)
{
    if (window == nullptr)
        return;
    // Only the visibility changes here; the positions move at the layout below, so several tools
    // can be switched with relayout false and laid out once.
    if (window->IsShown() != show)
        Sizer->Show(window, show, false);
    // Recorded even when the visibility already matched: hiding a tool while the whole bar is
    // hidden must still keep it hidden when the bar returns.
    if (show)
        HiddenByOwner.erase(window);
    else
        HiddenByOwner.insert(window);
    if (relayout)
        Layout();
}

void CustomToolBar::SetToolBitmap(int id, const wxBitmap& bitmap)
{
    auto* tool = dynamic_cast<PictureControlEx*>(GetTool(id));
    if (tool == nullptr)
        return;
    // Both sizes are read before the new bitmap is set, so that any resizing it causes can be
    // undone afterwards.
    const wxSize size = tool->GetSize();
    const wxSize minimum = tool->GetMinSize();
    tool->SetBitmap(bitmap);
    // The sizer sizes items by their minimum size: keep that too, or the next
    // layout would undo the kept size.
    tool->SetMinSize(minimum);
    tool->SetSize(size);
    tool->Refresh();
}

void CustomToolBar::SetToolLabel(int id, const wxString& text)
{
    if (wxWindow* tool = GetTool(id)) {
        tool->SetLabel(text);
        tool->Refresh();
    }
}

void CustomToolBar::SetToolTip(int id, const wxString& text)
{
    if (wxWindow* tool = GetTool(id))
        tool->SetToolTip(text);
}

bool CustomToolBar::Show(bool show)
{
    // Tools the owner hid stay hidden when the bar is shown again.
    for (const auto& tool : Tools) {
        if (!show || HiddenByOwner.count(tool.second) == 0)
            tool.second->Show(show);
    }
    wxPanel::Show(show);
    // Gives back the requested state, not whether the visibility changed as wxWindow::Show does.
    return show;
}

bool CustomToolBar::SetBackgroundColour(const wxColour& colour)
{
    wxPanel::SetBackgroundColour(colour);
    // Reaches the children already added; later ones take the bar's colour in AddControl.
    for (const auto& tool : Tools)
        tool.second->SetBackgroundColour(colour);
    return true;
}

bool CustomToolBar::SetForegroundColour(const wxColour& colour)
{
    wxPanel::SetForegroundColour(colour);
    for (const auto& tool : Tools)
        tool.second->SetForegroundColour(colour);
    return true;
}

bool CustomToolBar::SetFont(const wxFont& font)
{
    BarFont = font;
    return true;
}

void CustomToolBar::SetBackgroundBrush(const wxBrush& brush)
{
    // Children keep the brush they were given when added; only the bar's own area is repainted
    // with the new one.
    BarBrush = brush;
    Refresh();
}

void CustomToolBar::OnMouse(wxMouseEvent& event)
{
    // The table sends every kind of mouse event here. A release handed over by a tool still
    // carries the tool's id, which tells it from a release on the bar itself.
    if (event.GetEventType() != wxEVT_LEFT_UP || GetTool(event.GetId()) == nullptr)
        return;
    wxWindow* parent = GetParent();
    if (parent == nullptr)
        return;
    wxCommandEvent command(wxEVT_MENU, event.GetId());
    // ProcessEvent runs the handler before it returns, unlike a posted event.
    parent->GetEventHandler()->ProcessEvent(command);
}

// OnPaint fills the whole client area, so erasing first would only add flicker.
void CustomToolBar::OnEraseBackground(wxEraseEvent&) {}

void CustomToolBar::DrawBackground(wxDC& dc)
{
    const wxSize size = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(BarBrush.IsOk() ? BarBrush : wxBrush(GetBackgroundColour()));
    dc.DrawRectangle(0, 0, size.GetWidth(), size.GetHeight());
}

void CustomToolBar::OnPaint(wxPaintEvent&)
{
    wxBufferedPaintDC dc(this);
    DrawBackground(dc);
}

}  // namespace Sonvia::UI::Controls

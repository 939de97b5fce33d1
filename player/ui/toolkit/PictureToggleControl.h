#pragma once

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/control.h>

#include <memory>

class wxDC;
class wxImageList;

namespace Sonvia::UI::Controls {

// A multi-state picture button: it shows one image of its image list, and
// each click steps to the next, wrapping after the last. The state maps
// linearly onto minimum .. maximum; beside the image it writes its label and
// the value ("2  Space" with the image left of the caption, "Space  2" with
// it right). It sends no command of its own: the left-button release goes on
// to the parent after the step (on a CustomToolBar it becomes a menu
// command), and the receiver reads GetValue.
class PictureToggleControl : public wxControl {
public:
    PictureToggleControl(wxWindow* parent, wxWindowID id);
    ~PictureToggleControl() override;

    // The caption's label; no repaint.
    void SetLabel(const wxString& label) override { Label = label; }
    wxString GetLabel() const override { return Label; }
    // A bitmap kept for owners; the images come from the list.
    virtual wxBitmap GetBitmap() const { return Bitmap; }
    virtual void SetBitmap(const wxBitmap& bitmap) { Bitmap = bitmap; }

    // Takes ownership of the list.
    void SetImageList(wxImageList* images);
    wxImageList* GetImageList() const { return Images.get(); }
    void SetRange(double minimum, double maximum);
    // 0: image left of the caption; 512: right of it.
    void SetImageAlignment(int alignment) { ImageAlignment = alignment; }
    void SetBackgroundBrush(const wxBrush& brush) { Brush = brush; }

    double GetValue() const;
    // Selects the state of the value (truncated) and fits the minimum size;
    // no repaint.
    void SetValue(double value);
    int GetIndex() const { return Index; }
    // "Space  2": what the control measures itself by.
    wxString GetCaption() const;

    virtual void Draw(wxDC& dc);
    bool AcceptsFocus() const override { return false; }

private:
    int ImageCount() const;
    // The size of image Index, 0 x 0 when there is no such image.
    wxSize ImageSize() const;
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnEraseBackground(wxEraseEvent& event);

    wxBrush Brush;
    std::unique_ptr<wxImageList> Images;
    int Index = 0;
    double Minimum = 0.0;
    double Maximum = 0.0;
    int ImageAlignment = 0;
    wxString Label;
    wxBitmap Bitmap;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Controls

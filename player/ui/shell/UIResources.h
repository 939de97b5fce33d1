#pragma once

#include "ResourceList.h"
#include "core/IResourceStore.h"

#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/image.h>
#include <wx/string.h>

#include <array>
#include <string>

namespace Sonvia::UI {

// The one store of the interface's look: the images of every button, bar,
// icon and animation (by file name, e.g. "play.png"), the tiled bar
// brushes, and the colours and fonts of the panels and controls. Filled
// once on the GUI thread while the core initialises, read-only afterwards:
//
//     const UIResources& look = UIResources::Get();
//     wxBitmap play = look.GetBitmap(L"play.png");
//     panel->SetBackgroundColour(look.BackColour);
//     bar->SetBackground(look.BottomBarBrush);
//
// An image that could not be loaded is empty (IsOk() false), and so is the
// bitmap made from it; users show nothing for it.
class UIResources : public IResourceStore {
public:
    static UIResources& Get();

    UIResources();
    ~UIResources() override;
    UIResources(const UIResources&) = delete;
    UIResources& operator=(const UIResources&) = delete;

    // Reads the images from "sonvia.res" in the application data folder, or
    // from the loose files there; with packagingMode, packs the loose files
    // into "sonvia.res" instead (refused, with an Exception, when one is
    // missing). Then sets the colours and fonts. Throws Sonvia::Exception when
    // the resource file is refused.
    void Load(bool packagingMode) override;
    // The same from an explicit folder (tests, and Load itself).
    void LoadFrom(const std::wstring& folder, bool packagingMode);
    // Drops the pictures, brushes and fonts before the toolkit shuts down
    // (windows that still show them keep their own copies).
    void Unload() override;

    // The image of a row by its file name; an empty image for an unknown
    // name, a brush row or a row that could not be loaded.
    const wxImage& GetImage(const wxString& name) const;
    // The same as a bitmap of default depth.
    wxBitmap GetBitmap(const wxString& name) const;
    // The brush of a brush row by file name; a null brush for any other name.
    const wxBrush& GetBrush(const wxString& name) const;
    // The height of a brush's tile (0 for a brush without one): bars take
    // their height from it.
    static int BrushHeight(const wxBrush& brush);

    bool IsLoaded() const { return mLoaded; }

    bool PackageMode = false;
    bool HasContainer = false;

    // Brushes tiling the bar images.
    wxBrush BottomBarBrush;      // "app_bottom_bar.png"
    wxBrush SkinBarBrush;        // "bottom_skin_bar.png"
    wxBrush TopBarBrush;         // "app_top_bar_mac.png"
    wxBrush NavBarBrush;         // "top_nav_bar.png"
    wxBrush HeaderBarBrush;      // "column_header_bar.png"
    wxBrush HeaderBrush;         // "column_header.png"
    wxBrush WebBarBrush;         // "web_bar.png"
    wxBrush FoundTrackBarBrush;  // "found_track_bar.png"
    wxBrush SourceBarBrush;      // "source_open_bar_down.png"

    wxColour BackColour;
    wxColour ForeColour;
    wxColour TrackBackColour;
    wxColour TrackForeColour;
    wxColour ListBackColour;
    wxColour ListForeColour;
    wxColour RowStripeColour;
    wxColour RowBackColour;
    wxColour RowTextColour;
    wxColour RowAltTextColour;

    wxFont ToolFont;
    wxFont TrackFont;
    wxFont PanelBoldFont;
    wxFont ViewFont;
    wxFont ViewLinkFont;
    wxFont ViewBoldFont;
    wxFont LinkFont;
    wxFont ToolPanelFont;
    wxFont OptionsFont;

private:
    void StoreRow(int row, const wxImage& image);
    void SetColoursAndFonts();
    wxBrush* BrushOfRow(int row);

    std::array<wxImage, ResourceList::RowCount> mImages;
    bool mLoaded = false;
};

}  // namespace Sonvia::UI

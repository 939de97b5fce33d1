/*
 * Fills and serves the shared store of images, brushes, colours and fonts. Load picks the folder
 * and LoadFrom does the work: outside packaging, the rows read go to StoreRow, which turns bar
 * images into brushes and keeps the others as images. Lookups take a name to its row number and
 * then to the image or brush of that row. Before a load, or after Unload, they find only empty
 * objects.
 */
#include "UIResources.h"

#include "FileSystemPath.h"
#include "ResourceFile.h"
#include "ResourceList.h"

#include "ZipContainer.h"
#include "core/CoreImp.h"
#include "services/PathManager.h"

#include <wx/colour.h>

#include <sys/stat.h>

namespace Sonvia::UI {
namespace {

// GetImage and GetBrush return references, so their empty answers need objects that outlive the
// call.
const wxImage kNoImage;
const wxBrush kNoBrush;

wxColour Named(const char* name)
{
    return wxColour(wxString(name));
}

}  // namespace

UIResources& UIResources::Get()
{
    static UIResources store;
    return store;
}

UIResources::UIResources() = default;

UIResources::~UIResources() = default;

void UIResources::Load(bool packagingMode)
{
    Services::PathManager* paths = CoreImp::Get().GetPathManager();
    LoadFrom(paths != nullptr ? paths->GetApplicationDataFolder() : std::wstring(L"."), packagingMode);
}

void UIResources::LoadFrom(const std::wstring& folder, bool packagingMode)
{
    const std::wstring resourceFile = ResourceFile::ResourcePath(folder);
    struct stat info;
    // Looked up before any packing, so it tells whether a regular file was there beforehand, not
    // whether Pack has just made one.
    HasContainer = ::stat(sonvia::PathBytes(resourceFile).c_str(), &info) == 0 && S_ISREG(info.st_mode);
    PackageMode = packagingMode;

    IO::ZipContainer container;
    if (packagingMode) {
        // The packed store is never shown: the program ends after packing.
        ResourceFile::Pack(folder, resourceFile, container, true);
    } else {
        ResourceFile::Read(folder, container, [this](int row, const wxImage& image) { StoreRow(row, image); });
    }
    // Reached only when packing or reading threw nothing; after an exception mLoaded keeps its
    // earlier value.
    SetColoursAndFonts();
    mLoaded = true;
}

// Colours and the two public flags keep their values; LoadFrom can fill the store again.
void UIResources::Unload()
{
    for (wxImage& image : mImages)
        image = wxImage();
    for (int row = 0; row < ResourceList::RowCount; ++row) {
        if (wxBrush* brush = BrushOfRow(row))
            *brush = wxBrush();
    }
    // The fonts are listed by hand, so a font added to the class must be added here too, or it
    // outlives the unload.
    for (wxFont* font : {&ToolFont, &TrackFont, &PanelBoldFont, &ViewFont, &ViewLinkFont, &ViewBoldFont, &LinkFont,
                         &ToolPanelFont, &OptionsFont})
        *font = wxFont();
    mLoaded = false;
}

wxBrush* UIResources::BrushOfRow(int row)
{
    // The numbers are row positions in ResourceList and must move with its order. A null result
    // marks a row that is kept as an image.
    switch (row) {
    case 0: return &BottomBarBrush;
    case 1: return &SkinBarBrush;
    case 2: return &TopBarBrush;
    case 3: return &NavBarBrush;
    case 4: return &HeaderBarBrush;
    case 5: return &HeaderBrush;
    case 6: return &WebBarBrush;
    case 7: return &FoundTrackBarBrush;
    case 94: return &SourceBarBrush;
    default: return nullptr;
    }
}

void UIResources::StoreRow(int row, const wxImage& image)
{
    if (wxBrush* brush = BrushOfRow(row)) {
        // Only the tiled brush is kept of a bar image.
        *brush = image.IsOk() ? wxBrush(wxBitmap(image)) : wxBrush();
        // GetImage therefore gives an empty image for a bar's name, even when its brush is good.
        mImages[row] = wxImage();
        return;
    }
    mImages[row] = image;
}

const wxImage& UIResources::GetImage(const wxString& name) const
{
    const int row = ResourceList::Find(name.ToStdWstring());
    return row >= 0 ? mImages[row] : kNoImage;
}

wxBitmap UIResources::GetBitmap(const wxString& name) const
{
    const wxImage& image = GetImage(name);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

const wxBrush& UIResources::GetBrush(const wxString& name) const
{
    const int row = ResourceList::Find(name.ToStdWstring());
    if (row < 0)
        return kNoBrush;
    // BrushOfRow is not const because StoreRow and Unload write through its pointer; here the
    // brush is only read.
    const wxBrush* brush = const_cast<UIResources*>(this)->BrushOfRow(row);
    return brush != nullptr ? *brush : kNoBrush;
}

int UIResources::BrushHeight(const wxBrush& brush)
{
    if (!brush.IsOk())
        return 0;
    // A brush without a tile, such as one of plain colour, has no stipple bitmap and counts as
    // height 0.
    const wxBitmap* tile = brush.GetStipple();
    return tile != nullptr && tile->IsOk() ? tile->GetHeight() : 0;
}

void UIResources::SetColoursAndFonts()
{
    BackColour = Named("BLACK");
    ForeColour = Named("WHITE");
    // Copies the value as it is now, so BackColour must be set first, and a later change to it
    // does not reach this one.
    TrackBackColour = BackColour;
    TrackForeColour = ForeColour;
    ListBackColour = Named("WHITE");
    ListForeColour = Named("BLACK");
    RowStripeColour = wxColour(237, 236, 236);
    RowBackColour = ListBackColour;
    RowTextColour = Named("BLACK");
    RowAltTextColour = Named("RED");

    ToolFont = wxFont(wxFontInfo(10).FaceName("Arial").Bold());
    TrackFont = wxFont(wxFontInfo(10));
    PanelBoldFont = wxFont(wxFontInfo(10).Bold());
    ViewFont = wxFont(wxFontInfo(10));
    LinkFont = wxFont(wxFontInfo(10).FaceName("Verdana").Underlined());
    ViewLinkFont = LinkFont;
    ViewBoldFont = wxFont(wxFontInfo(10).Bold());
    ToolPanelFont = wxFont(wxFontInfo(10));
    OptionsFont = wxFont(wxFontInfo(10));
}

}  // namespace Sonvia::UI

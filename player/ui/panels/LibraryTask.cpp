/*
 * Describes the library task to its host through the info objects it is handed, and passes search
 * text on to its panel. GetView is what makes the panel; until it has been called with a parent,
 * GetComponent returns null and Search drops its text. The bitmaps are members because the info
 * objects receive pointers to them.
 */
#include "LibraryTask.h"

#include "LibraryPanel.h"
#include "UIResources.h"

#include "WindowHelpers.h"

namespace Sonvia::UI::Panels {

namespace {

// Null stands for an image that did not load. Otherwise the pointer leads into the task's own
// member, so it is good only while the task lives.
wxBitmap* Picture(wxBitmap& bitmap)
{
    return bitmap.IsOk() ? &bitmap : nullptr;
}

}  // namespace

LibraryTask::LibraryTask(const wxBitmap& icon, const wxBitmap& pressedIcon, const wxBitmap& musicSearchIcon,
                         const wxBitmap& skinSearchIcon)
    : Icon(icon), PressedIcon(pressedIcon), MusicSearchIcon(musicSearchIcon), SkinSearchIcon(skinSearchIcon)
{
}

LibraryTask::LibraryTask()
    : LibraryTask(UIResources::Get().GetBitmap(L"music_library_icon.png"),
                  UIResources::Get().GetBitmap(L"music_library_icon_p.png"),
                  UIResources::Get().GetBitmap(L"music_search.png"), UIResources::Get().GetBitmap(L"skin_search.png"))
{
}

void LibraryTask::GetInfo(API::IInfo* info)
{
    if (info == nullptr)
        return;
    info->SetName("Library");
    info->SetDescription("Browse Library Media");
    info->SetFirstNumber(1);
    info->SetSecondNumber(Icon.IsOk() ? Icon.GetDepth() : -1);
    info->SetImage1(Picture(Icon));
    info->SetImage2(Picture(PressedIcon));
    info->SetImage3(Picture(Icon));
}

API::IComponent* LibraryTask::GetComponent()
{
    return Panel;
}

wxWindow* LibraryTask::GetView(wxWindow* parent)
{
    // Later calls return the same panel whatever parent they name; a null parent just asks for the
    // panel made so far.
    if (Panel == nullptr && parent != nullptr) {
        Panel = new LibraryPanel(Helpers::WindowFromNativeControl(parent, parent));
        Panel->SetTaskId(TaskId);
    }
    return Panel;
}

void LibraryTask::Search(int field, const char* text)
{
    if (Panel == nullptr || field < 0 || field > 2)
        return;
    const wxString query = wxString::FromUTF8(text != nullptr ? text : "");
    // Field 0 passes both tests, so one call filters songs and Echoverses; 1 reaches only the
    // songs, 2 only the Echoverses.
    if (field == 0 || field == 1)
        Panel->SetMusicFilter(query);
    if (field == 0 || field == 2)
        Panel->FilterSkins(query);
}

void LibraryTask::GetFieldInfo(int field, API::IInfo* info)
{
    if (info == nullptr)
        return;
    switch (field) {
    case 0:
        info->SetName("Library");
        info->SetDescription("Search All Library Media");
        // IsOk comes first because an invalid bitmap must not be asked for its alpha channel.
        info->SetFirstNumber(MusicSearchIcon.IsOk() && MusicSearchIcon.HasAlpha() ? 1 : 0);
        info->SetSecondNumber(Icon.IsOk() ? Icon.GetDepth() : -1);
        info->SetImage1(Picture(MusicSearchIcon));
        break;
    case 1:
        info->SetName("Music");
        info->SetDescription("Search Music Library");
        info->SetFirstNumber(MusicSearchIcon.IsOk() && MusicSearchIcon.HasAlpha() ? 1 : 0);
        info->SetSecondNumber(MusicSearchIcon.IsOk() ? MusicSearchIcon.GetDepth() : -1);
        info->SetImage1(Picture(MusicSearchIcon));
        break;
    case 2:
        info->SetName("Echoverses");
        info->SetDescription("Search Echoverse Library");
        info->SetFirstNumber(0);
        info->SetSecondNumber(SkinSearchIcon.IsOk() ? SkinSearchIcon.GetDepth() : -1);
        info->SetImage1(Picture(SkinSearchIcon));
        break;
    // An unknown field leaves the info object as it came.
    default:
        break;
    }
}

}  // namespace Sonvia::UI::Panels

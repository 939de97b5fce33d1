#pragma once

#include "api/ISearcheable.h"
#include "api/ITask.h"

#include <wx/bitmap.h>

namespace Sonvia::UI::Panels {

class LibraryPanel;

// The task "Library" (id 1): its view is the library panel, made the first
// time the view is asked for; its search filters the song lists (field 1),
// the Echoverse library (field 2) or both (field 0). The panel is a child
// window of the view's parent and goes with it.
class LibraryTask : public API::ITask, public API::ISearcheable {
public:
    static constexpr int TaskId = 1;

    LibraryTask(const wxBitmap& icon, const wxBitmap& pressedIcon, const wxBitmap& musicSearchIcon,
                const wxBitmap& skinSearchIcon);
    // With the resource store's images.
    LibraryTask();

    // ITask
    bool CanShow() override { return true; }
    bool IsMainTask() override { return true; }
    void GetInfo(API::IInfo* info) override;
    int GetId() override { return TaskId; }
    int GetSearchKind() override { return 2; }
    API::IComponent* GetComponent() override;
    API::ISearcheable* GetSearcheable() override { return this; }
    API::INavigateable* GetNavigateable() override { return nullptr; }
    wxWindow* GetView(wxWindow* parent) override;
    void OnShown() override {}
    void OnHidden() override {}
    void ReservedHook() override {}
    bool IsEmbedded() override { return false; }
    void EmbedView(wxWindow*, int, bool) override {}

    // ISearcheable
    void Search(int field, const char* text) override;
    bool IsFieldActive(int) override { return true; }
    int GetFieldCount() override { return 1; }
    void GetFieldInfo(int field, API::IInfo* info) override;

    LibraryPanel* GetPanel() const { return Panel; }

    SONVIA_RESERVED_SLOTS

private:
    LibraryPanel* Panel = nullptr;
    wxBitmap Icon;
    wxBitmap PressedIcon;
    wxBitmap MusicSearchIcon;
    wxBitmap SkinSearchIcon;
};

}  // namespace Sonvia::UI::Panels

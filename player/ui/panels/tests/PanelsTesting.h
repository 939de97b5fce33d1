#pragma once

// Helpers of the panels' window tests: tasks, views, action groups and
// progress sinks that note what is done to them, and pictures compared with
// the resource store's.
#include "BasePanel.h"
#include "BrowserControl.h"
#include "BrowserPanel.h"
#include "FakeWebView.h"
#include "UIResources.h"

#include "InfoObject.h"
#include "api/IActionGroup.h"
#include "api/IProgressCallback.h"
#include "api/ISearcheable.h"
#include "api/ITask.h"
#include "helpers/Action.h"
#include "helpers/FixedText.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include <string>
#include <vector>

namespace Sonvia::Testing {

// The web views made while one lives have no WebKit (FakeWebView), and the
// online service counts as reachable for them.
class FakeWebViews {
public:
    FakeWebViews() { UI::Panels::BrowserPanel::SetReachabilityCheck([] { return Sonvia::Net::ServiceReachability::State::Reachable; }); }
    ~FakeWebViews() { UI::Panels::BrowserPanel::SetReachabilityCheck(nullptr); }

    // The fake under a browser panel's web view, null before it has one.
    static FakeWebView* Of(UI::Panels::BrowserPanel* panel)
    {
        if (panel == nullptr || panel->GetBrowser() == nullptr)
            return nullptr;
        return dynamic_cast<FakeWebView*>(&panel->GetBrowser()->GetBackend());
    }

private:
    FakeWebView::Installed mInstalled;
};

// Whether the bitmap shows the resource store's image of that name.
inline bool ShowsImage(const wxBitmap& bitmap, const char* name)
{
    const wxImage& expected = UI::UIResources::Get().GetImage(name);
    if (!bitmap.IsOk() || !expected.IsOk())
        return false;
    const wxImage shown = bitmap.ConvertToImage();
    if (shown.GetSize() != expected.GetSize())
        return false;
    for (int y = 0; y < shown.GetHeight(); ++y) {
        for (int x = 0; x < shown.GetWidth(); ++x) {
            if (shown.GetRed(x, y) != expected.GetRed(x, y) || shown.GetGreen(x, y) != expected.GetGreen(x, y) ||
                shown.GetBlue(x, y) != expected.GetBlue(x, y))
                return false;
        }
    }
    return true;
}

// A task view that counts the keys it was handed.
class RecordingView : public UI::BasePanel {
public:
    explicit RecordingView(wxWindow* parent) : BasePanel(parent)
    {
        Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) { keys.push_back(event.GetKeyCode()); });
    }
    void Initialize() override { ++initialized; }
    void Close() override { ++closed; }

    std::vector<int> keys;
    int initialized = 0;
    int closed = 0;
};

// A task of the main window with search fields (an empty list: searchable
// without fields; searchKind 0: no search area), noting its searches.
class FakeTask : public API::ITask, public API::ISearcheable {
public:
    struct Field {
        std::string name;
        std::string description;
        bool active = false;
    };

    FakeTask(int id, bool mainTask, std::string name, std::vector<Field> fields = {}, int searchKind = 1)
        : mId(id), mMainTask(mainTask), mName(std::move(name)), mFields(std::move(fields)), mSearchKind(searchKind)
    {
    }

    bool CanShow() override { return canShow; }
    bool IsMainTask() override { return mMainTask; }
    void GetInfo(API::IInfo* info) override
    {
        info->SetName(mName.c_str());
        info->SetDescription(description.c_str());
    }
    int GetId() override { return mId; }
    int GetSearchKind() override { return mSearchKind; }
    API::IComponent* GetComponent() override { return view; }
    API::ISearcheable* GetSearcheable() override { return searchable ? this : nullptr; }
    API::INavigateable* GetNavigateable() override { return nullptr; }
    wxWindow* GetView(wxWindow* parent) override
    {
        if (view == nullptr && makesView) {
            view = new RecordingView(parent);
            ++viewsMade;
        }
        return view;
    }
    void OnShown() override { ++shown; }
    void OnHidden() override { ++hidden; }
    void ReservedHook() override {}
    bool IsEmbedded() override { return false; }
    void EmbedView(wxWindow*, int, bool) override {}

    void Search(int field, const char* text) override
    {
        searches.emplace_back(field, text != nullptr ? std::string(text) : std::string("<null>"));
    }
    bool IsFieldActive(int field) override
    {
        return field >= 0 && field < static_cast<int>(mFields.size()) && mFields[static_cast<size_t>(field)].active;
    }
    int GetFieldCount() override { return static_cast<int>(mFields.size()); }
    void GetFieldInfo(int field, API::IInfo* info) override
    {
        if (field < 0 || field >= static_cast<int>(mFields.size()))
            return;
        info->SetName(mFields[static_cast<size_t>(field)].name.c_str());
        info->SetDescription(mFields[static_cast<size_t>(field)].description.c_str());
    }

    SONVIA_RESERVED_SLOTS

    RecordingView* view = nullptr;
    bool canShow = true;
    bool makesView = true;
    bool searchable = true;
    std::string description;
    int viewsMade = 0;
    int shown = 0;
    int hidden = 0;
    std::vector<std::pair<int, std::string>> searches;

private:
    int mId;
    bool mMainTask;
    std::string mName;
    std::vector<Field> mFields;
    int mSearchKind;
};

// An action group as a panel, service or plug-in registers it.
class FakeGroup : public API::IActionGroup {
public:
    FakeGroup(std::string name, std::vector<API::Action> actions) : mName(std::move(name)), mActions(std::move(actions))
    {
        mActions.emplace_back("**end**", API::ActionEndId);
    }
    void GetName(char* buffer) override { Helpers::CopyFixedText(buffer, API::ActionTextSize, mName.c_str()); }
    int GetCount() override { return static_cast<int>(mActions.size()) - 1; }
    API::IAction* GetAction(int index) override
    {
        return index >= 0 && index < GetCount() ? &mActions[static_cast<size_t>(index)] : nullptr;
    }
    void Execute(int action) override { executed.push_back(action); }
    bool IsEnabled(int) override { return true; }
    int GetCheckState(int) override { return 0; }
    int FindAction(int id) override
    {
        for (int i = 0; i < GetCount(); ++i) {
            if (mActions[static_cast<size_t>(i)].GetId() == id)
                return i;
        }
        return -1;
    }
    SONVIA_RESERVED_SLOTS

    std::vector<int> executed;

private:
    std::string mName;
    std::vector<API::Action> mActions;
};

// A running job as the status line shows it.
class FakeProgress : public API::IProgressCallback {
public:
    explicit FakeProgress(std::wstring text) : mText(std::move(text)) {}
    bool IsCancelled() override { return cancelled; }
    void Cancel() override { cancelled = true; }
    void NotifyProgress(int) override {}
    std::wstring GetProgressText() override { return mText; }
    SONVIA_RESERVED_SLOTS

    bool cancelled = false;

private:
    std::wstring mText;
};

}  // namespace Sonvia::Testing

#pragma once

#include "api/IBrowserTask.h"
#include "api/ISearcheable.h"

#include <wx/bitmap.h>

#include <string>

namespace Sonvia::UI::Panels {

class BrowserPanel;

// The base of the tasks whose view is a web page. It makes the view the
// first time the task is shown (and, the first time any browser task does,
// the list of web search providers), forwards showing and hiding to it, and
// searches: field i is provider i, and a search sends the page to the
// provider's address with the query in it (the "SearchUrl" template when
// there are no providers).
class BrowserTask : public API::IBrowserTask, public API::ISearcheable {
public:
    BrowserTask();
    ~BrowserTask() override;
    BrowserTask(const BrowserTask&) = delete;
    BrowserTask& operator=(const BrowserTask&) = delete;

    // ITask
    bool CanShow() override { return true; }
    int GetSearchKind() override { return 2; }
    API::IComponent* GetComponent() override;
    API::ISearcheable* GetSearcheable() override { return this; }
    API::INavigateable* GetNavigateable() override { return nullptr; }
    wxWindow* GetView(wxWindow* parent) override;
    void OnShown() override;
    void OnHidden() override;
    void ReservedHook() override {}
    bool IsEmbedded() override { return false; }
    void EmbedView(wxWindow*, int, bool) override {}

    // IBrowserTask
    const char* GetUrlUtf8() override;
    void NavigateUtf8(const char* address) override;
    // A browser view on the start address.
    wxWindow* CreateView(wxWindow* parent) override;
    int GetHostTaskId() override { return 5; }
    bool UsesHostView() override { return false; }
    // Loads the address in the view; nothing without a view.
    void Navigate(const std::wstring& address) override;
    bool ReservedFlag() override { return false; }

    // ISearcheable: a null text sends the view back to its start page.
    void Search(int field, const char* text) override;
    bool IsFieldActive(int) override { return false; }
    int GetFieldCount() override;
    void GetFieldInfo(int field, API::IInfo* info) override;

    BrowserPanel* GetBrowserView() const { return View; }

    SONVIA_RESERVED_SLOTS

protected:
    BrowserPanel* View = nullptr;

private:
    std::string UrlText;
};

// A task without a task-bar button that shows pages in a plain browser view.
class UrlTask : public BrowserTask {
public:
    bool IsMainTask() override { return false; }
    void GetInfo(API::IInfo* info) override;
    int GetId() override { return 5; }
    std::wstring GetUrl() override { return std::wstring(); }
};

// A task without a button that shows pages in a navigation view (a browser
// with the found-music pane and a page history).
class NavigationTask : public BrowserTask {
public:
    bool IsMainTask() override { return false; }
    void GetInfo(API::IInfo* info) override;
    int GetId() override { return 6; }
    std::wstring GetUrl() override { return std::wstring(); }
    API::INavigateable* GetNavigateable() override;
    wxWindow* CreateView(wxWindow* parent) override;
    int GetHostTaskId() override { return 6; }
    // Its view may offer the music found on a page.
    virtual bool AllowsFoundMusic() { return true; }
};

// The "Web" task: the online service's home page ("HomeUrl") in a
// navigation view, with a task-bar button.
class HomeTask : public NavigationTask {
public:
    bool IsMainTask() override { return true; }
    void GetInfo(API::IInfo* info) override;
    int GetId() override { return 0; }
    std::wstring GetUrl() override;

    // The button's pictures ("band.png", "band_p.png"), set by the main window.
    wxBitmap Icon;
    wxBitmap PressedIcon;
};

}  // namespace Sonvia::UI::Panels

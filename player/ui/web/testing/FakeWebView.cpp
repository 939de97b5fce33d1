/*
 * Plays a web view in memory, reporting navigations to the sink in the order a panel expects.
 * Loads wait in a queue while a report is running, and the outermost call empties it once the
 * report is over. Living fakes are kept in one shared list so that a test can find the view a
 * control made for itself.
 */
#include "FakeWebView.h"

#include "BrowserControl.h"
#include "NavigationGate.h"

#include "helpers/Utf8Text.h"

#include <algorithm>

namespace Sonvia::Testing {

FakeWebView::Installed::Installed()
{
    UI::Controls::BrowserControl::SetBackendFactory(
        [](wxWindow*, bool) -> std::unique_ptr<UI::Controls::WebViewBackend> {
            return std::make_unique<FakeWebView>();
        });
}

FakeWebView::Installed::~Installed()
{
    // No earlier factory is put back, so these objects do not nest: the first one destroyed ends
    // the effect for both.
    UI::Controls::BrowserControl::SetBackendFactory(nullptr);
}

std::vector<FakeWebView*>& FakeWebView::All()
{
    static std::vector<FakeWebView*> all;
    return all;
}

FakeWebView* FakeWebView::Last()
{
    return All().empty() ? nullptr : All().back();
}

FakeWebView::FakeWebView()
{
    All().push_back(this);
}

FakeWebView::~FakeWebView()
{
    auto& all = All();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void FakeWebView::Load(const std::string& url)
{
    // Recorded even with autoLoad off or while the load has to wait, so loads shows what was
    // asked, not what came in.
    loads.push_back(url);
    if (!autoLoad)
        return;
    mQueued.push_back(url);
    if (!mReporting)
        Drain();
}

void FakeWebView::Drain()
{
    // The address is taken off the queue before it is played, because Navigate calls Drain again
    // at its end and would otherwise meet the same entry.
    while (!mQueued.empty()) {
        const std::string url = mQueued.front();
        mQueued.pop_front();
        Navigate(Web::NavigationGate::Other, Helpers::FromUtf8(url));
    }
}

bool FakeWebView::Navigate(int type, const std::wstring& url)
{
    // Only the outermost call clears the flag and drains; a nested one would let queued loads run
    // in the middle of a report.
    const bool outer = !mReporting;
    mReporting = true;
    // Without a sink the navigation goes on. When the sink refuses, currentUrl stays and no state
    // is reported.
    bool allowed = mSink == nullptr || mSink->OnNavigation(type, url);
    if (allowed) {
        currentUrl = url;
        if (mSink != nullptr) {
            mSink->OnStateChanged(8, url);
            mSink->OnStateChanged(16, url);
        }
    }
    if (outer) {
        mReporting = false;
        Drain();
    }
    return allowed;
}

void FakeWebView::Fail(const std::wstring& url)
{
    const bool outer = !mReporting;
    mReporting = true;
    if (mSink != nullptr)
        mSink->OnStateChanged(32, url);
    if (outer) {
        mReporting = false;
        Drain();
    }
}

void FakeWebView::RequestWindow(int kind, const std::wstring& url, int width, int height)
{
    if (mSink != nullptr)
        mSink->OnWindowRequest(kind, url, width, height);
}

// The box is returned after the sink has had it, so a test can look at what it holds then.
UI::Controls::ScriptDialog FakeWebView::ShowScriptDialog(int kind, const std::wstring& message)
{
    UI::Controls::ScriptDialog dialog;
    dialog.kind = kind;
    dialog.message = message;
    if (mSink != nullptr)
        mSink->OnScriptDialog(dialog);
    return dialog;
}

}  // namespace Sonvia::Testing

#pragma once

#include "FlashEventArgs.h"
#include "IFlashHost.h"
#include "InvokeArgument.h"
#include "MovieLink.h"

#include "api/IEventHandler.h"

#include <wx/panel.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Sonvia::UI::Controls {

// Hosts the scene movie and is the only way the program talks to it: a
// panel holding the web view that shows the scene page (through its
// IFlashHost) and owning the movie link (MovieLink). Calls of movie
// functions go out as invoke documents; the movie's own messages that the
// engine's command group does not take arrive in OnFlashEvent on the GUI
// thread. Every operation belongs to the GUI thread.
class FlashControl : public wxPanel {
public:
    using FlashEventArgs = Controls::FlashEventArgs;

    static constexpr int WindowId = 8888;
    static const wchar_t* const NoPlayerMessage;
    // Shown once when the link can listen on no loopback port at all.
    static const wchar_t* const NoLinkMessage;

    // Fills the parent's client area. port: the link's loopback port
    // (MovieLink::ProgramPort in the program, 0 in tests). host: the web
    // view; without one calls are dropped and Start fails.
    FlashControl(wxWindow* parent, int port, std::unique_ptr<IFlashHost> host);
    ~FlashControl() override;

    // Subscribes OnFlashEvent to MovieMessage, checks the movie player (throws
    // Sonvia::Exception NoPlayerMessage when there is none), lets it trust the
    // visual folder, starts the link unless it runs (NoLinkMessage goes to the
    // status service when it cannot listen) and allows the next load.
    void Start();
    // Allows the load, remembers the path and loads it in the view.
    void LoadMovie(const std::wstring& path);
    // The path LoadMovie was last given.
    std::wstring GetMoviePath() const { return mMoviePath; }
    void SetBackground(const wxColour& colour);

    // One message to the movie: at once while it is connected, else queued.
    void Send(const std::wstring& message);
    // Sends and answers "" at once: nobody waits for the movie's answer
    // (waiting here could deadlock with the movie's own marshalled messages).
    std::wstring SendForResult(const std::wstring& message);

    // A call of a movie function: each type letter ("i" int, "f" float, "s"
    // text) takes the next argument; see InvokeDocument.
    template <class... Arguments>
    void CallFunction(const std::wstring& name, const std::string& types, Arguments&&... arguments)
    {
        const std::array<InvokeArgument, sizeof...(Arguments)> list{
            InvokeArgument(std::forward<Arguments>(arguments))...};
        BuildInvoke(name, types, false, list.data(), list.size());
    }
    template <class... Arguments>
    std::wstring CallFunctionWithResult(const std::wstring& name, const std::string& types, Arguments&&... arguments)
    {
        const std::array<InvokeArgument, sizeof...(Arguments)> list{
            InvokeArgument(std::forward<Arguments>(arguments))...};
        return BuildInvoke(name, types, true, list.data(), list.size());
    }
    std::wstring BuildInvoke(const std::wstring& name, const std::string& types, bool resultWanted,
                             const InvokeArgument* arguments, size_t count);

    // From now on OnFlashEvent hears nothing and no new movie connection is
    // served; the current one still reaches the engine's command group.
    void Close();

    // A movie message that the engine's command group did not take, on the
    // GUI thread: the text before its first comma and the rest, unsplit.
    virtual void OnFlashEvent(const std::wstring& name, const std::wstring& arguments);

    int GetLinkPort() const { return mLink.GetPort(); }
    // Its MovieMessage event (FlashEventArgs) is fired marshalled by the link thread.
    MovieLink& GetLink() { return mLink; }
    IFlashHost* GetHost() { return mHost.get(); }
    // What runs the GUI thread's pending marshalled calls while the control
    // shuts its link down (the link thread may wait for one); by default the
    // application's pending events.
    void SetPendingCallRunner(std::function<void()> runner) { mRunPending = std::move(runner); }

protected:
    // Unsubscribes, detaches the view and ends the link; a derived class calls
    // it first in its destructor, so no message reaches a half-destroyed object.
    void ShutdownLink();

private:
    class OnFlashEventHandler : public API::IEventHandler {
    public:
        explicit OnFlashEventHandler(FlashControl* owner) : mOwner(owner) {}
        int Invoke(API::IBase* sender, API::IEventArgs* args) override;
        SONVIA_RESERVED_SLOTS

    private:
        FlashControl* mOwner;
    };

    void OnLeftUp(wxMouseEvent& event);

    std::unique_ptr<IFlashHost> mHost;
    MovieLink mLink;
    OnFlashEventHandler mHandler{this};
    std::wstring mMoviePath;
    std::function<void()> mRunPending;
    bool mShutDown = false;
    bool mNoLinkShown = false;
};

}  // namespace Sonvia::UI::Controls

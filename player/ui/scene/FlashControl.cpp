/*
 * Carries calls to the scene movie and brings its messages back. A call goes through BuildInvoke,
 * which packs it as a UTF-8 invoke document for mLink; a message comes from mLink through mHandler
 * to the virtual OnFlashEvent, which does nothing here and is left to derived classes. Nothing is
 * heard until Start has subscribed mHandler. Close only closes the link and unsubscribes, while
 * ShutdownLink also detaches the host and stops the link.
 */
#include "FlashControl.h"

#include "InvokeDocument.h"

#include "core/CoreImp.h"
#include "errors/Exception.h"
#include "helpers/CoreLog.h"
#include "helpers/Utf8Text.h"
#include "services/PathManager.h"
#include "services/StatusManager.h"

#include <wx/app.h>
#include <wx/thread.h>

#include <cstdio>

namespace Sonvia::UI::Controls {

const wchar_t* const FlashControl::NoPlayerMessage =
    L"Flash Player is not installed. Please install Flash or re-run the SONVIA Installer.\n";
const wchar_t* const FlashControl::NoLinkMessage =
    L"The scene cannot be shown: no local network port is free for its link to the player.";

int FlashControl::OnFlashEventHandler::Invoke(API::IBase*, API::IEventArgs* args)
{
    auto* message = dynamic_cast<FlashEventArgs*>(args);
    if (message == nullptr)
        return 0;
    // Only the GUI thread may touch windows: without a marshaller the link
    // thread would be the one calling.
    if (!wxThread::IsMain()) {
        Helpers::CoreLog::LogError(L"The scene movie's message \"" + message->Name +
                                   L"\" was dropped: no marshaller carries it to the GUI thread.");
        return 0;
    }
    mOwner->OnFlashEvent(message->Name, message->Arguments);
    return 0;
}

FlashControl::FlashControl(wxWindow* parent, int port, std::unique_ptr<IFlashHost> host)
    : wxPanel(parent, WindowId, parent != nullptr ? parent->GetClientAreaOrigin() : wxDefaultPosition,
              parent != nullptr ? parent->GetClientSize() : wxDefaultSize, 0, "webkitctrl"),
      mHost(std::move(host)),
      mLink(port),
      mRunPending([] {
          if (wxTheApp != nullptr)
              wxTheApp->ProcessPendingEvents();
      })
{
    // A click on the scene goes no further than the scene.
    Bind(wxEVT_LEFT_UP, &FlashControl::OnLeftUp, this);
    // Only the FlashControl part exists at this point: a virtual call made from Attach reaches
    // this class's version, not a derived one.
    if (mHost)
        mHost->Attach(*this);
}

FlashControl::~FlashControl()
{
    ShutdownLink();
}

void FlashControl::ShutdownLink()
{
    // A derived destructor runs this first and ~FlashControl runs it again; the flag turns the
    // second run into a no-op.
    if (mShutDown)
        return;
    mShutDown = true;
    mLink.Close();
    mLink.MovieMessage.Unsubscribe(&mHandler);
    if (mHost)
        mHost->Detach();
    // Stop comes last and gets the runner because the link thread may be waiting for a call that
    // only this thread can execute; just waiting for it here could deadlock.
    mLink.Stop(mRunPending);
}

void FlashControl::Start()
{
    mLink.MovieMessage.Subscribe(&mHandler);
    const std::wstring player = mHost ? mHost->FindMoviePlayer() : std::wstring();
    // A missing host leaves the name empty too, so this throw also covers that case and mHost
    // needs no check below.
    if (player.empty())
        throw Exception(NoPlayerMessage);
    std::printf("Found: %s\n", Helpers::ToUtf8(player).c_str());
    if (Services::PathManager* paths = CoreImp::Get().GetPathManager())
        mHost->TrustFolder(paths->GetVisualFolder());
    if (!mLink.Start() && !mNoLinkShown) {
        // Set before the message is queued, so a later Start that fails to listen again stays
        // quiet.
        mNoLinkShown = true;
        // Once the main loop runs: the window that starts the scene may not be up yet.
        CallAfter([] {
            if (Services::StatusManager* status = CoreImp::Get().GetStatusManager())
                status->ShowMessage(NoLinkMessage);
        });
    }
    mHost->AllowNextNavigation();
}

void FlashControl::LoadMovie(const std::wstring& path)
{
    mMoviePath = path;
    if (!mHost)
        return;
    // The allowance is for the next navigation, so it has to come before LoadPage.
    mHost->AllowNextNavigation();
    mHost->LoadPage(path);
}

void FlashControl::SetBackground(const wxColour& colour)
{
    SetBackgroundColour(colour);
}

void FlashControl::Send(const std::wstring& message)
{
    mLink.Send(message);
}

std::wstring FlashControl::SendForResult(const std::wstring& message)
{
    Send(message);
    return std::wstring();
}

std::wstring FlashControl::BuildInvoke(const std::wstring& name, const std::string& types, bool /*resultWanted*/,
                                       const InvokeArgument* arguments, size_t count)
{
    if (!mHost)
        return std::wstring();
    // With a result wanted or not, the call goes out the same way: nobody
    // waits for the movie's answer (see SendForResult).
    mLink.SendUtf8(InvokeDocument::BuildUtf8(name, types, arguments, count));
    return std::wstring();
}

void FlashControl::Close()
{
    mLink.Close();
    mLink.MovieMessage.Unsubscribe(&mHandler);
}

void FlashControl::OnFlashEvent(const std::wstring&, const std::wstring&) {}

void FlashControl::OnLeftUp(wxMouseEvent&) {}

}  // namespace Sonvia::UI::Controls

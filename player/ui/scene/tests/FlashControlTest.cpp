// The control that hosts the scene movie: the player check, the trusted
// folder, loads, and the movie's messages on the GUI thread until Close.
#include "FlashControl.h"
#include "NoFreeDescriptors.h"
#include "SceneGuiSupport.h"

#include "errors/Exception.h"
#include "services/PathManager.h"

#include <wx/app.h>

#include <thread>

namespace Sonvia::Testing {
namespace {

using UI::Controls::FlashControl;
using UI::Controls::FlashHostStandIn;
using UI::Controls::IFlashHost;

// Records every movie message it hears, with its thread.
class RecordingControl : public FlashControl {
public:
    using FlashControl::FlashControl;
    // Ends the link before the vectors below are destroyed; a message delivered later would no
    // longer reach this class's OnFlashEvent.
    ~RecordingControl() override { ShutdownLink(); }

    void OnFlashEvent(const std::wstring& name, const std::wstring& arguments) override
    {
        // The arguments stay unsplit, so the message Foo,a,,b is recorded as Foo(a,,b).
        events.push_back(name + L"(" + arguments + L")");
        threads.push_back(std::this_thread::get_id());
    }

    std::vector<std::wstring> events;
    // Runs parallel to events: the same index is the same message.
    std::vector<std::thread::id> threads;
};

class FlashControlTest : public WindowTest {
protected:
    RecordingControl* Make(const std::wstring& player = L"Scene (Flash) 1.0")
    {
        auto host = std::make_unique<FlashHostStandIn>();
        host->playerDescription = player;
        // Borrowed before the host moves into the control, which owns it from then on.
        stand = host.get();
        return Make(std::move(host));
    }
    RecordingControl* Make(std::unique_ptr<IFlashHost> host)
    {
        // The frame is the parent and deletes the control with itself, so the fixture keeps a
        // plain pointer.
        control = new RecordingControl(frame, 0, std::move(host));
        control->SetPendingCallRunner([] { Gui().RunPending(); });
        return control;
    }
    // The port is known only after Start, and the movie's side can connect only to a known port,
    // hence this order. A failing ASSERT leaves just this helper, not the test that called it.
    void StartAndConnect()
    {
        control->Start();
        ASSERT_TRUE(peer.Connect(control->GetLinkPort()));
        ASSERT_TRUE(control->GetLink().WaitForConnection(true, std::chrono::seconds(20)));
    }

    FlashHostStandIn* stand = nullptr;
    RecordingControl* control = nullptr;
    MoviePeer peer;
};

// An empty player description makes the host one without a player. Start has to throw before it
// trusts a folder, allows a load or opens the link's port.
TEST_F(FlashControlTest, WithoutAMoviePlayerStartFailsBeforeAnythingElse)
{
    Make(L"");
    try {
        control->Start();
        // Records the failure without leaving the test, so the checks after the catch still run.
        ADD_FAILURE() << "Start went through";
    } catch (const Exception& error) {
        EXPECT_EQ(FlashControl::NoPlayerMessage, error.GetMessage());
    }
    EXPECT_TRUE(stand->trustedFolders.empty());
    EXPECT_EQ(0, stand->allowances);
    EXPECT_EQ(0, control->GetLinkPort()) << "no link thread";
}

TEST_F(FlashControlTest, StartTrustsTheVisualFolderListensAndAllowsOneLoad)
{
    Make();
    // Attaching, the window id and the size are settled by the constructor, before Start.
    EXPECT_EQ(stand->attached, control);
    EXPECT_EQ(FlashControl::WindowId, control->GetId());
    EXPECT_EQ(frame->GetClientSize(), control->GetSize());

    control->Start();
    const std::wstring visual = CoreImp::Get().GetPathManager()->GetVisualFolder();
    EXPECT_EQ(std::vector<std::wstring>{visual}, stand->trustedFolders);
    // The count grows by one with each Start and with each LoadMovie: 1, then 2 after the second
    // Start, then 3 after the load.
    EXPECT_EQ(1, stand->allowances);
    const int port = control->GetLinkPort();
    EXPECT_GT(port, 0);

    // Again: the same link, trusted and allowed again.
    control->Start();
    EXPECT_EQ(port, control->GetLinkPort());
    EXPECT_EQ(2u, stand->trustedFolders.size());
    EXPECT_EQ(2, stand->allowances);

    // The path is handed on as given; the "~" is not expanded on the way to the host.
    control->LoadMovie(L"~/scene/SONVIA.html");
    EXPECT_EQ(3, stand->allowances);
    EXPECT_EQ(std::vector<std::wstring>{L"~/scene/SONVIA.html"}, stand->loadedPages);
    EXPECT_EQ(L"~/scene/SONVIA.html", control->GetMoviePath());
}

TEST_F(FlashControlTest, WithNoPortForTheLinkTheUserIsToldOnceAndThePageStillLoads)
{
    StatusMessages messages;
    Make();
    {
        // Lives only for this block, so both Starts run without a descriptor while the event
        // processing below has them again.
        NoFreeDescriptors exhausted;
        control->Start();
        control->Start();
    }
    EXPECT_EQ(0, control->GetLinkPort());
    EXPECT_EQ(2, stand->allowances);
    EXPECT_TRUE(messages.texts.empty()) << "not while the window that starts the scene is being made";
    // The message waits in the event queue until here, and two failed Starts leave just one.
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(std::vector<std::wstring>{FlashControl::NoLinkMessage}, messages.texts);
}

TEST_F(FlashControlTest, WithoutAViewCallsAreDropped)
{
    // With a null host a call is neither queued nor answered, and Start throws as it does without
    // a player.
    Make(std::unique_ptr<IFlashHost>());
    control->CallFunction(L"setPreLoad", "i", 1);
    EXPECT_EQ(L"", control->CallFunctionWithResult(L"getShowItems", ""));
    EXPECT_EQ(0u, control->GetLink().GetQueuedCount());
    EXPECT_THROW(control->Start(), Exception);
}

TEST_F(FlashControlTest, CallsMadeBeforeTheMovieConnectsReachItInOrder)
{
    Make();
    control->CallFunction(L"setSoundPosition", "ffi", 0.1, 0.25, 2);
    // Both f and i values go out as number elements, the floats with six decimals: 0.1 becomes
    // 0.100000 and 2 stays 2.
    control->CallFunction(L"setCurrentItem", "s", std::wstring(L"a&b"));
    EXPECT_EQ(2u, control->GetLink().GetQueuedCount());
    StartAndConnect();
    peer.SetAnswering(true);
    EXPECT_EQ(L"", control->CallFunctionWithResult(L"getStatusText", "")) << "nobody waits for the answer";
    // The first call is compared as raw text, down to the missing blank before returntype; the
    // next two are compared as parsed calls.
    EXPECT_EQ("<invoke name=\"setSoundPosition\"returntype=\"xml\"><arguments><number>0.100000</number>"
              "<number>0.250000</number><number>2</number></arguments></invoke>",
              peer.Next().value_or("(nothing)"));
    EXPECT_EQ("setCurrentItem(\"a&amp;b\")", peer.NextInvoke()->Call());
    EXPECT_EQ("getStatusText()", peer.NextInvoke()->Call());
}

TEST_F(FlashControlTest, MovieMessagesReachOnFlashEventOnTheGuiThreadUntilClose)
{
    Make();
    StartAndConnect();
    // Pumps this thread until enough events are in, since the messages are delivered here and
    // would not arrive during a blocking wait.
    auto heard = [this](size_t count) { return PumpUntil([this, count] { return control->events.size() >= count; }); };
    ASSERT_TRUE(peer.Send("Foo,a,,b"));
    ASSERT_TRUE(heard(1));
    ASSERT_TRUE(peer.Send("NoComma"));
    ASSERT_TRUE(heard(2));
    // Produces no event, so the third one recorded is Bar.
    ASSERT_TRUE(peer.Send("Return,<undefined/>"));
    ASSERT_TRUE(peer.Send("Bar,1"));
    ASSERT_TRUE(heard(3));
    EXPECT_EQ((std::vector<std::wstring>{L"Foo(a,,b)", L"NoComma()", L"Bar(1)"}), control->events);
    for (const std::thread::id thread : control->threads)
        EXPECT_EQ(std::this_thread::get_id(), thread);

    // Closed: the engine's commands are still carried out (on the GUI thread,
    // for the engine service), nothing else reaches the control.
    control->Close();
    ASSERT_TRUE(peer.Send("Late,1"));
    // Sent after Late on the same connection: once the barrier is through, Late has had its turn.
    ASSERT_TRUE(EngineBarrier(peer));
    EXPECT_EQ(3u, control->events.size());
}

TEST_F(FlashControlTest, DestroyingTheControlWhileAMessageWaitsForTheGuiThreadReturns)
{
    Make();
    StartAndConnect();
    ASSERT_TRUE(peer.Send("Pending,1"));
    // Makes sure the call is posted but has not run, which is the state the deletion has to cope
    // with.
    ASSERT_TRUE(Gui().WaitForPosted());
    delete frame;
    // Keeps the deleted frame from being used or deleted again.
    frame = nullptr;
    EXPECT_TRUE(peer.WaitForClose());
    // Zero calls ran: the posted one was withdrawn and cannot touch the deleted control.
    EXPECT_EQ(0, Gui().RunPending());
}

}  // namespace
}  // namespace Sonvia::Testing

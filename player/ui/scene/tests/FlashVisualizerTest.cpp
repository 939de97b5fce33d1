// The scene visualizer: its operations as the movie receives them (through
// the table order plug-ins are built against), the values it keeps, and the
// movie's own commands carried out against the program's services.
#include "FileSystemPath.h"
#include "FlashVisualizer.h"
#include "MovieLink.h"
#include "SceneGuiSupport.h"

#include "CoreTestSupport.h"
#include "SyncManager.h"
#include "RecordingBrowserTask.h"
#include "errors/Exception.h"
#include "helpers/Utf8Text.h"
#include "services/PathManager.h"
#include "services/TaskManager.h"
#include "support/LocalHttpServer.h"

#include <wx/filedlg.h>
#include <wx/app.h>
#include <wx/modalhook.h>
#include <wx/time.h>
#include <wx/utils.h>

#include <functional>
#include <thread>

namespace Sonvia::Testing {

// The visualizer's table as a plug-in compiled against the published order
// sees it: the IBase block, IComponent, then the fifty operations. Outside
// the anonymous namespace, so that the compiler cannot take its pure
// operations for the only ones there are.
class PluginView {
public:
    // A call goes by its position in the table, not by its name. Adding, removing or moving a
    // declaration shifts all the slots after it, and a call then lands on another operation.
    virtual int GetInterfaceId() = 0;
    virtual void* QueryInterface(int id) = 0;
    // With the Itanium C++ ABI of GCC and Clang a virtual destructor takes two slots, so it has to
    // be virtual and stay in this place for the later ones to match.
    virtual ~PluginView() {}
    virtual int Release() = 0;
    // These four are not called; they hold their places so that Initialize keeps its slot.
    virtual int Reserved1() = 0;
    virtual int Reserved2() = 0;
    virtual int Reserved3() = 0;
    virtual int Reserved4() = 0;
    virtual void Initialize() = 0;
    virtual void Close() = 0;
    // The fifty operations begin here and run to RequestMovieDescription.
    virtual void SetPreLoad(int) = 0;
    virtual void SetDirty(int) = 0;
    virtual int IsDirty() = 0;
    virtual void SetCurrentItem(const std::wstring&) = 0;
    // Return types belong to the agreement too: a std::wstring comes back through a hidden pointer
    // argument, so another type here would misplace the real arguments.
    virtual std::wstring GetCurrentItem() = 0;
    virtual void SetItemIcon(const std::wstring&) = 0;
    virtual std::wstring GetItemIcon() = 0;
    virtual void SetItemVideo(const std::wstring&, const std::wstring&, int) = 0;
    virtual int ContainsVideo() = 0;
    virtual void SetItemVideoPath(const std::wstring&) = 0;
    virtual void SetErrorIcon(int, const std::wstring&) = 0;
    virtual std::wstring GetHitItem(int, int) = 0;
    virtual void SetShowVisualProps(int) = 0;
    virtual bool GetShowVisualProps() = 0;
    virtual void SetShowOptions(int) = 0;
    virtual bool GetShowOptions() = 0;
    virtual void SetShowMotionProps(int) = 0;
    virtual bool GetShowMotionProps() = 0;
    virtual void ToggleMenu(int) = 0;
    virtual void SetLogEnable(int) = 0;
    virtual bool GetLogEnable() = 0;
    virtual void SetGripEnable(int) = 0;
    virtual bool GetGripEnable() = 0;
    virtual void SetPlayEnable(int) = 0;
    virtual bool GetPlayEnable() = 0;
    virtual void SetRecordEnable(int) = 0;
    virtual bool GetRecordEnable() = 0;
    virtual void SetShowItems(int) = 0;
    virtual bool GetShowItems() = 0;
    virtual void SetMotionEnable(int) = 0;
    virtual bool GetMotionEnable() = 0;
    virtual void SetMotionButtonEnable(int) = 0;
    virtual bool GetMotionButtonEnable() = 0;
    virtual void SetStatusImage(const std::wstring&) = 0;
    virtual bool GetStatusImage() = 0;
    virtual void SetStatusText(const std::wstring&) = 0;
    virtual std::wstring GetStatusText() = 0;
    virtual void AddSound(const std::wstring&) = 0;
    virtual void DeleteSound(const std::wstring&, int) = 0;
    virtual int GetSoundCount() = 0;
    virtual void SetCurrentTime(int) = 0;
    virtual void SetSoundPosition(float, float, int) = 0;
    virtual void SetListenerPosition(float, float) = 0;
    virtual void SetListenerRotation(float) = 0;
    virtual float GetMovieVersion() = 0;
    // Takes the caller's list by reference and adds to it; what is already in it stays.
    virtual void GetSupportedExtensions(std::vector<std::wstring>&) = 0;
    virtual void InitMovie(const std::wstring&) = 0;
    virtual std::wstring GetMoviePath() = 0;
    virtual std::wstring GetMovieDescription() = 0;
    virtual void RequestMovieDescription() = 0;
};

namespace {

using UI::Controls::FlashHostStandIn;
using UI::Controls::FlashVisualizer;
namespace fs = std::filesystem;

std::string Narrow(const std::wstring& text)
{
    return Helpers::ToUtf8(text);
}

std::wstring VisualFolder()
{
    return CoreImp::Get().GetPathManager()->GetVisualFolder();
}

// The movie shown in place of one that failed to load, in UTF-8 so that it can be compared with
// the calls the peer receives.
std::string NotFound()
{
    return Narrow(CoreImp::Get().GetPathManager()->GetApplicationDataFolder()) + "/NotFound.swf";
}

// A plug-in calls through its own copy of the table, which is no C++ type of
// the object: the undefined-behaviour checker's type test does not apply.
#define PLUGIN_CALL __attribute__((no_sanitize("vptr")))

// Ignores sender and arguments, because the tests only ask how often an event was raised.
class Counter : public API::IEventHandler {
public:
    int Invoke(API::IBase*, API::IEventArgs*) override
    {
        ++count;
        return 0;
    }
    int count = 0;
    SONVIA_RESERVED_SLOTS
};

// Answers the next file dialogs without showing them: the path chosen (once
// the toolkit has taken it) and the button pressed.
class FileDialogAnswer : public wxModalDialogHook {
public:
    // The hook is registered for exactly as long as this object lives, so a test limits an answer
    // to one dialog by giving it a block of its own.
    FileDialogAnswer(std::string path, int button) : mPath(std::move(path)), mButton(button) { Register(); }
    ~FileDialogAnswer() override { Unregister(); }

    // wxWidgets takes a result other than wxID_NONE as the dialog's answer and does not show it,
    // so the test needs no user.
    int Enter(wxDialog* dialog) override
    {
        auto* files = dynamic_cast<wxFileDialog*>(dialog);
        // Another kind of dialog is cancelled and not counted, so shown stands for file dialogs
        // alone.
        if (files == nullptr)
            return wxID_CANCEL;
        ++shown;
        message = files->GetMessage().utf8_string();
        wildcard = files->GetWildcard().utf8_string();
        style = files->GetWindowStyle();
        files->SetPath(wxString::FromUTF8(mPath));
        // GTK takes the path in once its main loop has run.
        const wxLongLong start = wxGetLocalTimeMillis();
        // Ends after 20 seconds even if the path is never taken. Yield gets true so that a call
        // made during another yield returns quietly.
        while (files->GetPath().empty() && wxGetLocalTimeMillis() - start < 20000) {
            wxTheApp->Yield(true);
            wxMilliSleep(1);
        }
        return mButton;
    }
    // Nothing to undo, but the function is pure in the base class.
    void Exit(wxDialog*) override {}

    int shown = 0;
    std::string message;
    std::string wildcard;
    long style = 0;

private:
    std::string mPath;
    int mButton;
};

class VisualizerTest : public WindowTest {
protected:
    // Builds a visualizer without starting it and overwrites the fixture's pointers. A test that
    // needs a second one deletes the first beforehand.
    FlashVisualizer* Make(const std::wstring& player = L"Scene (Flash) 1.0")
    {
        auto host = std::make_unique<FlashHostStandIn>();
        host->playerDescription = player;
        stand = host.get();
        visualizer = new FlashVisualizer(frame, 0, std::move(host));
        visualizer->SetPendingCallRunner([] { Gui().RunPending(); });
        // The new visualizer has a link of its own, to which mHandled is not subscribed yet.
        mCounting = false;
        return visualizer;
    }
    void StartAndConnect()
    {
        // Keeps a visualizer the test has already made, and with it the calls that wait for the
        // connection.
        if (visualizer == nullptr)
            Make();
        visualizer->Initialize();
        ASSERT_TRUE(peer.Connect(visualizer->GetLinkPort()));
        ASSERT_TRUE(visualizer->GetLink().WaitForConnection(true, std::chrono::seconds(20)));
    }
    std::string NextCall()
    {
        const std::optional<MoviePeer::Invoke> invoke = peer.NextInvoke();
        // A timeout and a malformed call both give "(nothing)", so a comparison fails with
        // readable text and an empty optional is not read.
        return invoke && invoke->valid ? invoke->Call() : "(nothing)";
    }
    // The next call, sent once work on another thread has come back to this one.
    std::string NextCallAfterWork()
    {
        std::optional<MoviePeer::Invoke> invoke;
        const auto end = std::chrono::steady_clock::now() + MoviePeer::DefaultLimit;
        // The result of the work comes back through the event queue, which only this thread
        // empties. Waiting in short steps of 10 ms keeps the queue moving; one long wait for the
        // peer would hold up the very call it waits for.
        while (!invoke && std::chrono::steady_clock::now() < end) {
            wxTheApp->ProcessPendingEvents();
            invoke = peer.NextInvoke(std::chrono::milliseconds(10));
        }
        return invoke && invoke->valid ? invoke->Call() : "(nothing)";
    }
    // A command of the movie, carried out on this thread.
    void Command(const std::string& message)
    {
        // Subscribed at the first command and once for each visualizer, so that one message raises
        // the count by one.
        if (!mCounting) {
            visualizer->GetLink().MovieMessage.Subscribe(&mHandled);
            mCounting = true;
        }
        // Taken before sending, so the message cannot be handled unnoticed between the two steps.
        const int before = mHandled.count;
        ASSERT_TRUE(peer.Send(message));
        ASSERT_TRUE(PumpUntil([&] { return mHandled.count > before; })) << message;
    }
    // Everything sent before has arrived: the next call is this one.
    void ExpectNothingMoreSent()
    {
        // No test sends -99 otherwise. Calls arrive in order, so a leftover one would come out
        // first and fail the comparison.
        visualizer->SetPreLoad(-99);
        EXPECT_EQ("setPreLoad(-99)", NextCall());
    }

    FlashHostStandIn* stand = nullptr;
    FlashVisualizer* visualizer = nullptr;
    MoviePeer peer;

private:
    // Subscribed after the visualizer: it hears a message once the visualizer has.
    Counter mHandled;
    // True once mHandled is subscribed to the present visualizer's link; Make resets it.
    bool mCounting = false;
};

TEST_F(VisualizerTest, PluginsReachEachOperationThroughThePublishedOrder)
{
    StartAndConnect();
    API::IMovieVisualizer* face = visualizer;
    EXPECT_EQ(API::IID_IMovieVisualizer, face->GetInterfaceId());
    // The ids it knows all give the same address, so one table serves them; the ids in the next
    // loop give null.
    for (int id : {18, 17, 4, 0})
        EXPECT_EQ(static_cast<API::IBase*>(face), face->QueryInterface(id)) << id;
    for (int id : {5, 16, 19, 44})
        EXPECT_EQ(nullptr, face->QueryInterface(id)) << id;
    // The object stays alive after Release, and the rest of the test goes on using it.
    EXPECT_EQ(0, face->Release()) << "released, not deleted";

    struct Case {
        std::function<void(PluginView&)> call;
        const char* sent;
    };
    // Each entry makes one call and expects exactly one message. Some arguments change on the way:
    // AddSound drops the name, DeleteSound sends only its number, SetCurrentTime gains a 0,
    // SetSoundPosition turns index 0 into 1, and the icon calls gain a width and height, 0 and 0
    // for these addresses. The floats are exact in binary, so their six decimals are certain.
    const Case cases[] = {
        {[](PluginView& v) PLUGIN_CALL { v.SetPreLoad(1); }, "setPreLoad(1)"},
        {[](PluginView& v) PLUGIN_CALL { v.SetDirty(1); }, "setDirty(1)"},
        {[](PluginView& v) PLUGIN_CALL { v.SetCurrentItem(L"item"); }, "setCurrentItem(\"item\")"},
        {[](PluginView& v) PLUGIN_CALL { v.GetCurrentItem(); }, "getCurrentItem()"},
        {[](PluginView& v) PLUGIN_CALL { v.SetItemIcon(L"http://h/i.swf"); }, "setItemIcon(\"http://h/i.swf\",0,0)"},
        {[](PluginView& v) PLUGIN_CALL { v.SetItemVideo(L"v", L"r", 1); }, "setItemVideo(\"v\",\"r\",1)"},
        {[](PluginView& v) PLUGIN_CALL { v.SetItemVideoPath(L"p"); }, "setItemVideoPath(\"p\")"},
        {[](PluginView& v) PLUGIN_CALL { v.SetErrorIcon(2, L"ftp://h/e.swf"); },
         "setErrorIcon(2,\"ftp://h/e.swf\",0,0)"},
        {[](PluginView& v) PLUGIN_CALL { v.GetHitItem(3, 4); }, "getHitItem(3,4)"},
        {[](PluginView& v) PLUGIN_CALL { v.SetShowVisualProps(1); }, "setShowVisualProps(1)"},
        {[](PluginView& v) PLUGIN_CALL { v.GetShowVisualProps(); }, "getShowVisualProps()"},
        {[](PluginView& v) PLUGIN_CALL { v.SetShowOptions(0); }, "setShowOptions(0)"},
        {[](PluginView& v) PLUGIN_CALL { v.GetShowOptions(); }, "getShowOptions()"},
        {[](PluginView& v) PLUGIN_CALL { v.SetShowMotionProps(1); }, "setShowMotionProps(1)"},
        {[](PluginView& v) PLUGIN_CALL { v.GetShowMotionProps(); }, "getShowMotionProps()"},
        {[](PluginView& v) PLUGIN_CALL { v.ToggleMenu(2); }, "toggleMenu(2)"},
        {[](PluginView& v) PLUGIN_CALL { v.SetLogEnable(1); }, "setLogEnable(1)"},
        {[](PluginView& v) PLUGIN_CALL { v.GetLogEnable(); }, "getLogEnable()"},
        {[](PluginView& v) PLUGIN_CALL { v.SetGripEnable(0); }, "setGripEnable(0)"},
        {[](PluginView& v) PLUGIN_CALL { v.GetGripEnable(); }, "getGripEnable()"},
        {[](PluginView& v) PLUGIN_CALL { v.SetPlayEnable(1); }, "setPlayEnable(1)"},
        {[](PluginView& v) PLUGIN_CALL { v.GetPlayEnable(); }, "getPlayEnable()"},
        {[](PluginView& v) PLUGIN_CALL { v.SetRecordEnable(1); }, "setRecordEnable(1)"},
        {[](PluginView& v) PLUGIN_CALL { v.GetRecordEnable(); }, "getRecordEnable()"},
        {[](PluginView& v) PLUGIN_CALL { v.SetShowItems(0); }, "setShowItems(0)"},
        {[](PluginView& v) PLUGIN_CALL { v.GetShowItems(); }, "getShowItems()"},
        {[](PluginView& v) PLUGIN_CALL { v.SetMotionEnable(1); }, "setMotionEnable(1)"},
        {[](PluginView& v) PLUGIN_CALL { v.GetMotionEnable(); }, "getMotionEnable()"},
        {[](PluginView& v) PLUGIN_CALL { v.SetMotionButtonEnable(0); }, "setMotionButtonEnable(0)"},
        {[](PluginView& v) PLUGIN_CALL { v.GetMotionButtonEnable(); }, "getMotionButtonEnable()"},
        {[](PluginView& v) PLUGIN_CALL { v.SetStatusImage(L"/tmp/s.png"); }, "setStatusImage(\"/tmp/s.png\")"},
        {[](PluginView& v) PLUGIN_CALL { v.GetStatusImage(); }, "getStatusImage()"},
        {[](PluginView& v) PLUGIN_CALL { v.SetStatusText(L"t"); }, "setStatusText(\"t\")"},
        {[](PluginView& v) PLUGIN_CALL { v.GetStatusText(); }, "getStatusText()"},
        {[](PluginView& v) PLUGIN_CALL { v.AddSound(L"a"); }, "addSound()"},
        {[](PluginView& v) PLUGIN_CALL { v.DeleteSound(L"a", 0); }, "deleteSound(0)"},
        {[](PluginView& v) PLUGIN_CALL { v.SetCurrentTime(5); }, "setCurrentTime(5,0)"},
        {[](PluginView& v) PLUGIN_CALL { v.SetSoundPosition(0.25f, 0.5f, 0); }, "setSoundPosition(0.250000,0.500000,1)"},
        {[](PluginView& v) PLUGIN_CALL { v.SetListenerPosition(0.5f, 0.75f); },
         "setListenerPosition(0.500000,0.750000)"},
        {[](PluginView& v) PLUGIN_CALL { v.SetListenerRotation(90.0f); }, "setListenerRotation(90.000000)"},
        {[](PluginView& v) PLUGIN_CALL { v.RequestMovieDescription(); }, "getMovieDescrip()"},
    };
    const std::wstring page = VisualFolder() + L"/SONVIA.html";
    // The values kept here, through the same table.
    auto keptValues = [&](PluginView& view, int id) PLUGIN_CALL {
        // IsDirty gives back the number itself, 7, and not just 0 or 1.
        view.SetDirty(7);
        EXPECT_EQ("setDirty(7)", NextCall());
        EXPECT_EQ(7, view.IsDirty());
        // Left by the SetItemIcon entry in the table above, so the cases have to run before this.
        EXPECT_EQ(L"http://h/i.swf", view.GetItemIcon());
        EXPECT_EQ(0, view.ContainsVideo());
        EXPECT_EQ(0.0f, view.GetMovieVersion());
        EXPECT_EQ(L"", view.GetMovieDescription());
        // The page is loaded by the InitMovie at the end of this function: the path is still empty
        // on the first pass, with id 18, and set on the second.
        EXPECT_EQ(id == 18 ? L"" : page, view.GetMoviePath());
        std::vector<std::wstring> extensions{L"jpg"};
        view.GetSupportedExtensions(extensions);
        // The entry that was there stays in front, and swf is appended.
        EXPECT_EQ((std::vector<std::wstring>{L"jpg", L"swf"}), extensions);
        view.InitMovie(L"m.swf");
    };
    // The order matters: 18 comes first and sees the visualizer before any InitMovie, 17 sees it
    // afterwards.
    for (const int id : {18, 17}) {
        // The untyped pointer is read as PluginView, so from here on only the slot positions
        // connect the two classes.
        auto* view = reinterpret_cast<PluginView*>(face->QueryInterface(id));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.sent);
            c.call(*view);
            EXPECT_EQ(c.sent, NextCall()) << "through id " << id;
        }
        keptValues(*view, id);
        // Still a single load after the second pass, although InitMovie has run twice by then.
        EXPECT_EQ(std::vector<std::wstring>{page}, stand->loadedPages);
        // The log setting goes out with the first InitMovie only; the four calls below follow each
        // one.
        if (id == 18) {
            EXPECT_EQ("setLogEnable(0)", NextCall()) << "the log level is \"error\"";
        }
        for (const char* sent :
             {"initMovieString(\"m.swf\")", "setPlayEnable(0)", "setGripEnable(1)", "setStatusText(\"UnLocked\")"})
            EXPECT_EQ(sent, NextCall());
    }
    ExpectNothingMoreSent();
}

TEST_F(VisualizerTest, TheSoundCountDirtyFlagAndGettersFollowTheirRules)
{
    StartAndConnect();
    peer.SetAnswering(true);
    visualizer->AddSound(L"one");
    visualizer->AddSound(L"two");
    EXPECT_EQ(2, visualizer->GetSoundCount());
    // The count goes 2, 1, 0 and stops there. A deletion at zero still sends its call, which is
    // why three deleteSound calls are expected for two sounds.
    visualizer->DeleteSound(L"one", 0);
    EXPECT_EQ(1, visualizer->GetSoundCount());
    // The number goes out unchanged here: 1 stays 1, while SetSoundPosition adds one to its index.
    visualizer->DeleteSound(L"two", 1);
    EXPECT_EQ(0, visualizer->GetSoundCount());
    visualizer->DeleteSound(L"none", 0);
    EXPECT_EQ(0, visualizer->GetSoundCount());
    for (const char* sent : {"addSound()", "addSound()", "deleteSound(0)", "deleteSound(1)", "deleteSound(0)"})
        EXPECT_EQ(sent, NextCall());

    visualizer->SetDirty(5);
    EXPECT_EQ(5, visualizer->IsDirty());
    EXPECT_EQ("setDirty(5)", NextCall());

    // The movie answers, but nobody waits for it.
    EXPECT_FALSE(visualizer->GetShowOptions());
    EXPECT_EQ(L"", visualizer->GetStatusText());
    EXPECT_EQ(L"", visualizer->GetHitItem(1, 2));
    EXPECT_EQ("getShowOptions()", NextCall());
    EXPECT_EQ("getStatusText()", NextCall());
    EXPECT_EQ("getHitItem(1,2)", NextCall());
}

TEST_F(VisualizerTest, TheMoviesCommandsSetTheKeptValues)
{
    StartAndConnect();
    struct DirtyCase {
        const char* message;
        int dirty;
    };
    // Only "0" clears the flag; "false", an empty argument and no argument all set it. A 0 goes
    // before each case that expects 1, so the flag is seen to change every time.
    for (const DirtyCase& c : {DirtyCase{"SkinDirty,0", 0}, DirtyCase{"SkinDirty,false", 1},
                               DirtyCase{"SkinDirty,0", 0}, DirtyCase{"SkinDirty,", 1},
                               DirtyCase{"SkinDirty,0", 0}, DirtyCase{"SkinDirty", 1}}) {
        Command(c.message);
        EXPECT_EQ(c.dirty, visualizer->IsDirty()) << c.message;
    }
    struct VersionCase {
        const char* message;
        float version;
    };
    // The number at the front is read and the rest ignored: 1.5e0x gives 1.5. Text without a
    // number and a value out of range give 0, and both come after a version other than 0, so the 0
    // has really been written.
    for (const VersionCase& c : {VersionCase{"Version,1.5e0x", 1.5f}, VersionCase{"Version,-2.25", -2.25f},
                                 VersionCase{"Version,abc", 0.0f}, VersionCase{"Version,3", 3.0f},
                                 VersionCase{"Version,1e999", 0.0f}}) {
        Command(c.message);
        EXPECT_EQ(c.version, visualizer->GetMovieVersion()) << c.message;
    }
    // Only the first comma separates name and argument, so the one in the path survives.
    Command("GetItemIcon,/v/a,b.swf");
    EXPECT_EQ(L"/v/a,b.swf", visualizer->GetItemIcon());

    Counter described;
    visualizer->FlashAsyncEvent.Subscribe(&described);
    // The first argument sets the video flag; everything after the next comma is the description,
    // with its own commas.
    Command("GetMovieDescrip,1,a,b,c");
    EXPECT_EQ(1, visualizer->ContainsVideo());
    EXPECT_EQ(L"a,b,c", visualizer->GetMovieDescription());
    EXPECT_EQ(1, described.count);
    // Without a second argument the description is emptied, not kept from before, and the event is
    // raised all the same.
    Command("GetMovieDescrip,0");
    EXPECT_EQ(0, visualizer->ContainsVideo());
    EXPECT_EQ(L"", visualizer->GetMovieDescription());
    EXPECT_EQ(2, described.count);
    // The counter is a local object and has to leave the event before it goes out of scope.
    visualizer->FlashAsyncEvent.Unsubscribe(&described);

    // Nothing happens for these, and nothing is sent back.
    Command("SkinDirty,0");
    Command("CloseUrl");
    Command("Unknown,1");
    // Command names are matched with their case: were this taken for SkinDirty, the flag set to 0
    // above would turn to 1.
    Command("skindirty,1");
    EXPECT_EQ(0, visualizer->IsDirty());
    ExpectNothingMoreSent();
}

TEST_F(VisualizerTest, InitMovieLoadsTheScenePageOnceAndStartsTheMovieEachTime)
{
    struct Case {
        const wchar_t* level;
        int logs;
    };
    // trace, debug and info in either case switch the movie's log on; warn, error and an empty
    // level leave it off.
    const Case cases[] = {{L"trace", 1}, {L"DEBUG", 1}, {L"info", 1}, {L"warn", 0}, {L"error", 0}, {L"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.level));
        SetSetting(L"LogLevel", c.level);
        // The peer lets go of the old link before its owner is deleted. On the first pass
        // visualizer is null, and deleting null does nothing.
        peer.Close();
        delete visualizer;
        Make();
        // Before the movie connects, the calls wait in order.
        visualizer->InitMovie(L"visual/m1.swf");
        StartAndConnect();
        // The second call comes after the connection, so the test covers both a waiting and a
        // direct start.
        visualizer->InitMovie(L"m2.swf");
        const std::wstring page = VisualFolder() + L"/SONVIA.html";
        // Each pass has a new host with an empty list, so one entry means that the second
        // InitMovie did not load the page again.
        EXPECT_EQ(std::vector<std::wstring>{page}, stand->loadedPages);
        EXPECT_EQ(page, visualizer->GetMoviePath());
        // Sent once ahead of both movies, not once for each.
        EXPECT_EQ("setLogEnable(" + std::to_string(c.logs) + ")", NextCall());
        for (const char* movie : {"visual/m1.swf", "m2.swf"}) {
            EXPECT_EQ(std::string("initMovieString(\"") + movie + "\")", NextCall());
            EXPECT_EQ("setPlayEnable(0)", NextCall()) << "the engine plays nothing";
            EXPECT_EQ("setGripEnable(1)", NextCall());
            EXPECT_EQ("setStatusText(\"UnLocked\")", NextCall());
        }
        ExpectNothingMoreSent();
    }
    peer.Close();
    delete visualizer;
    visualizer = nullptr;
}

TEST_F(VisualizerTest, AMovieThatConnectsLateOrAgainGetsTheWholeScene)
{
    // Fixes the level so that the scene begins with setLogEnable(0).
    SetSetting(L"LogLevel", L"error");
    Make();
    visualizer->InitMovie(L"m.swf");
    visualizer->AddSound(L"song");
    // The same name twice counts as two sounds, and two addSound calls are expected for them.
    visualizer->AddSound(L"song");
    visualizer->ToggleMenu(1);
    // Far more places than the link's queue holds.
    for (int i = 0; i <= static_cast<int>(UI::Controls::MovieLink::QueueLimit) + 100; ++i)
        visualizer->SetSoundPosition(0.25f, i % 2 == 0 ? 0.5f : 0.75f, i % 2);
    // Even rounds of the loop put index 0 at 0.5 and odd ones put index 1 at 0.75, so however many
    // rounds there are, one last place remains for each sound.
    visualizer->SetListenerPosition(0.5f, 0.25f);
    // Sounds, places and the scene are kept as state and sent from there, so they take no room in
    // the queue and cannot push the menu call out of it.
    EXPECT_EQ(1u, visualizer->GetLink().GetQueuedCount()) << "only the menu waits in the queue";
    StartAndConnect();
    // What InitMovie stands for in a replay; both connections expect the same five calls.
    const std::vector<std::string> scene = {"setLogEnable(0)", "initMovieString(\"m.swf\")", "setPlayEnable(0)",
                                            "setGripEnable(1)", "setStatusText(\"UnLocked\")"};
    // A connection begins with deleteSound(1), followed by one addSound() for each sound counted,
    // here two.
    std::vector<std::string> expected = {"deleteSound(1)", "addSound()", "addSound()"};
    expected.insert(expected.end(), scene.begin(), scene.end());
    for (const char* more : {"setSoundPosition(0.250000,0.750000,2)", "setSoundPosition(0.250000,0.500000,1)",
                             "setListenerPosition(0.500000,0.250000)", "toggleMenu(1)"})
        expected.push_back(more);
    std::vector<std::string> received;
    // Reads exactly as many calls as expected and compares the lists as a whole, so a failure
    // shows the order as well.
    for (size_t i = 0; i < expected.size(); ++i)
        received.push_back(NextCall());
    EXPECT_EQ(expected, received);

    // The page is loaded again: the scene as it is now, once, and no request twice.
    peer.Close();
    // The link has to notice the loss first; otherwise the deletion below could still go out on
    // the old connection.
    ASSERT_TRUE(visualizer->GetLink().WaitForConnection(false, std::chrono::seconds(20)));
    // The count falls from 2 to 1, so the replay holds one addSound() and no place for the second
    // sound.
    visualizer->DeleteSound(L"", 0);
    ASSERT_TRUE(peer.Connect(visualizer->GetLinkPort()));
    expected = {"deleteSound(1)", "addSound()"};
    expected.insert(expected.end(), scene.begin(), scene.end());
    for (const char* more : {"setSoundPosition(0.250000,0.500000,1)", "setListenerPosition(0.500000,0.250000)"})
        expected.push_back(more);
    received.clear();
    for (size_t i = 0; i < expected.size(); ++i)
        received.push_back(NextCall());
    EXPECT_EQ(expected, received);
    ExpectNothingMoreSent();
}

TEST_F(VisualizerTest, LoadErrorShowsTheNotFoundMovieAndTheMoviesMessage)
{
    StartAndConnect();
    StatusMessages messages;
    struct Case {
        const char* command;
        const char* sent;  // null: nothing
        const wchar_t* message;
    };
    const std::string notFound = "\"" + NotFound() + "\",550,400)";
    // These strings have to outlive the table below, which keeps only their character pointers.
    const std::string icon3 = "setErrorIcon(3," + notFound;
    const std::string icon2 = "setErrorIcon(2," + notFound;
    const std::string icon0 = "setErrorIcon(0," + notFound;
    // The first argument is read as a number: 2.9 gives 2 and x gives 0. Two further pieces are
    // joined with a comma and a line break, while of three only the first is shown, so a,b,c gives
    // a. With a number alone, or with nothing, there is neither a call nor a message.
    const Case cases[] = {
        {"LoadError,3,Missing picture", icon3.c_str(), L"Missing picture"},
        {"LoadError,2.9,first,second", icon2.c_str(), L"first,\nsecond"},
        {"LoadError,x,a,b,c", icon0.c_str(), L"a"},
        {"LoadError,4", nullptr, nullptr},
        {"LoadError", nullptr, nullptr},
    };
    std::vector<std::wstring> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Command(c.command);
        if (c.sent != nullptr) {
            EXPECT_EQ(c.sent, NextCall());
        }
        // The recorded messages add up over the cases, so the expected list grows along; a case
        // without a message has to leave it as it was.
        if (c.message != nullptr)
            expected.push_back(c.message);
        EXPECT_EQ(expected, messages.texts);
    }
    ExpectNothingMoreSent();
}

TEST_F(VisualizerTest, AVideoPageOfTheVideoServiceBecomesTheItemsStream)
{
    sonvia::test::LocalHttpServer server;
    // The line carries more than is wanted: %2D is decoded to a hyphen, giving abc-1, and the fs
    // parameter is left out of the stream's address.
    server.route("/watch", [](const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply) {
        reply.sendResponse(200,
                           "<html>\n<script>\nvar u = '/watch_fullscreen?video_id=abc%2D1&t=Tok_9&fs=1';\n"
                           "</script>\n",
                           "text/html");
    });
    server.route("/empty", [](const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply) {
        reply.sendResponse(200, "<html>nothing</html>", "text/html");
    });
    // Compared without the port: the server's address has one, yet the page is accepted, and the
    // stream's address below has none either.
    SetSetting(L"VideoHost", L"127.0.0.1");
    SetSetting(L"ServiceDomain", L"127.0.0.1");
    SetSetting(L"HomeUrl", Helpers::FromUtf8(server.url("/home")));
    // Counts the two pages only, since the server may be asked for its home address as well.
    auto pageRequests = [&] {
        size_t count = 0;
        for (const sonvia::test::HttpRequest& request : server.requests())
            count += request.pathOnly() == "/watch" || request.pathOnly() == "/empty" ? 1 : 0;
        return count;
    };
    StartAndConnect();
    StatusMessages messages;
    const std::string error = "setErrorIcon(0,\"" + NotFound() + "\",550,400)";

    Command("ResolveVideo," + server.url("/watch?v=1"));
    // The &amp; comes from escaping the call for the link; the address itself holds a plain &.
    EXPECT_EQ("setItemVideoPath(\"http://127.0.0.1/get_video?video_id=abc-1&amp;t=Tok_9\")", NextCallAfterWork());
    EXPECT_EQ(1u, pageRequests());
    EXPECT_TRUE(messages.texts.empty());

    // Another host: nothing is asked of anybody.
    Command("ResolveVideo,http://elsewhere.example/watch?v=1");
    EXPECT_EQ(error, NextCallAfterWork());
    EXPECT_EQ(1u, pageRequests());

    Command("ResolveVideo," + server.url("/empty"));
    // Here the page is fetched, so the count rises to 2, but none of its lines names a stream, and
    // the result is the same error.
    EXPECT_EQ(error, NextCallAfterWork());
    EXPECT_EQ(2u, pageRequests());

    // Offline: nothing is downloaded.
    SetSetting(L"HomeUrl", L"http://127.0.0.1:" + std::to_wstring(sonvia::test::closedPort()) + L"/home");
    Command("ResolveVideo," + server.url("/watch?v=2"));
    EXPECT_EQ(error, NextCallAfterWork());
    EXPECT_EQ(2u, pageRequests());

    // Each of the three failures is reported with the address the movie asked for, in the order of
    // the commands.
    const std::wstring prefix = L"Error: Video could not be loaded,\n";
    EXPECT_EQ((std::vector<std::wstring>{prefix + L"http://elsewhere.example/watch?v=1",
                                         prefix + Helpers::FromUtf8(server.url("/empty")),
                                         prefix + Helpers::FromUtf8(server.url("/watch?v=2"))}),
              messages.texts);
}

TEST_F(VisualizerTest, NavigateUrlShowsTheHomeTaskOnTheCreationPage)
{
    // The task service lives as long as the binary's core and cannot take a
    // task back: one home task for them both, with what an earlier run of
    // this test made it record forgotten.
    static Sonvia::Testing::RecordingBrowserTask home(6);
    Services::TaskManager* tasks = CoreImp::Get().GetTaskManager();
    // Added on the first run only; on a repeat in the same process the service still has the task.
    if (tasks->FindTask(0) == nullptr)
        tasks->AddTask(&home);
    home.addresses.clear();
    SetSetting(L"SkinCreateUrl", L"http://127.0.0.1/create");
    StartAndConnect();
    // The argument plays no part: the address comes from the SkinCreateUrl setting.
    Command("NavigateUrl,ignored");
    EXPECT_EQ(1, tasks->IsTaskVisible(&home));
    EXPECT_EQ(std::vector<std::wstring>{L"http://127.0.0.1/create"}, home.addresses);
}

TEST_F(VisualizerTest, FileBrowserCopiesTheChosenPictureIntoTheVisualFolder)
{
    Make();
    TemporaryFolder pictures;
    const fs::path picture = pictures.Path() / "photo.png";
    // The file is copied by its extension and path; the content is not checked, so any text will
    // do.
    WriteWholeFile(picture, "not really a picture");
    Counter previews;
    Services::SyncManager* sync = CoreImp::Get().GetSyncManager();
    // Declared after previews and therefore destroyed before it, so the subscription does not
    // outlast its counter.
    Subscription previewsHeld(sync->OnPreview, previews);
    // Counts pictures without naming them, so the test does not depend on what the copy is called.
    auto visualFiles = [] {
        size_t count = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(sonvia::ToPath(VisualFolder())))
            count += entry.path().extension() == ".png" ? 1 : 0;
        return count;
    };
    const size_t before = visualFiles();
    {
        FileDialogAnswer answer(picture.string(), wxID_OK);
        // Called directly, because this command needs neither a connection nor a started link.
        visualizer->OnFlashEvent(L"FileBrowser", L"");
        EXPECT_EQ(1, answer.shown);
        EXPECT_EQ("Choose An image", answer.message);
        // Each pattern also in capitals: GTK matches them as written.
        EXPECT_EQ("All Supported Files (*.swf;*.jpg;*.png;*.gif;*.flv)|"
                  "*.swf;*.SWF;*.jpg;*.JPG;*.png;*.PNG;*.gif;*.GIF;*.flv;*.FLV|"
                  "Flash files (*.swf)|*.swf;*.SWF|JPEG files (*.jpg)|*.jpg;*.JPG|PNG files (*.png)|*.png;*.PNG|"
                  "GIF files (*.gif)|*.gif;*.GIF|Flash Video files (*.flv)|*.flv;*.FLV",
                  answer.wildcard);
        // The mask includes wxFD_SAVE, so the comparison also fails if the dialog were one for
        // saving.
        EXPECT_EQ(wxFD_OPEN | wxFD_FILE_MUST_EXIST, answer.style & (wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_SAVE));
    }
    EXPECT_EQ(before + 1, visualFiles());
    EXPECT_EQ(1, previews.count);
    {
        // The path is filled in as before; only the button differs, so it alone has to prevent the
        // copy and the preview.
        FileDialogAnswer answer(picture.string(), wxID_CANCEL);
        visualizer->OnFlashEvent(L"FileBrowser", L"");
        EXPECT_EQ(1, answer.shown);
    }
    EXPECT_EQ(before + 1, visualFiles());
    EXPECT_EQ(1, previews.count);
}

// A new Echoverse deletes the old one's files while the page may still read
// them: the page's report on a picture the room no longer shows changes nothing.
TEST_F(VisualizerTest, APictureErrorCountsOnlyForWhatTheRoomShowsNow)
{
    StartAndConnect();
    StatusMessages messages;
    visualizer->InitMovie(L"new.png");
    std::string call;
    // Skips the calls of InitMovie up to its last one. It sends at most five, so the limit of 8 is
    // enough and still ends the loop if that call does not come.
    for (int i = 0; i < 8 && call != "setStatusText(\"UnLocked\")"; ++i)
        call = NextCall();
    ASSERT_EQ("setStatusText(\"UnLocked\")", call);
    // The comma in the name is deliberate: the report on this picture arrives in three pieces and
    // has to be recognised all the same.
    visualizer->SetItemIcon(L"mine,1.png");
    EXPECT_EQ("setItemIcon(\"mine,1.png\",0,0)", NextCall());

    const std::string icon0 = "setErrorIcon(0,\"" + NotFound() + "\",550,400)";
    // old.png is neither the movie nor the icon now, so no call follows; the next one read has to
    // belong to new.png.
    Command("LoadError,0,Error: Picture could not be loaded,old.png");
    Command("LoadError,0,Error: Picture could not be loaded,new.png");
    EXPECT_EQ(icon0, NextCall());
    Command("LoadError,0,Error: Picture could not be loaded,mine,1.png");
    EXPECT_EQ(icon0, NextCall());
    // The second text lacks the picture's name, because its comma makes three pieces and only the
    // first of three is shown.
    const std::vector<std::wstring> expected = {L"Error: Picture could not be loaded,\nnew.png",
                                                L"Error: Picture could not be loaded"};
    EXPECT_EQ(expected, messages.texts);
    ExpectNothingMoreSent();
}

TEST_F(VisualizerTest, TheItemIconCarriesTheSizeOfItsMovie)
{
    // The icon is named without a folder below, so the file has to lie in the visual folder for
    // its size to be found.
    WriteWholeFile(sonvia::ToPath(VisualFolder()) / "icon.swf", PlainSwf());
    StartAndConnect();
    visualizer->SetItemIcon(L"icon.swf");
    EXPECT_EQ("setItemIcon(\"icon.swf\",550,400)", NextCall());
    EXPECT_EQ(L"icon.swf", visualizer->GetItemIcon());
    visualizer->SetItemIcon(Helpers::FromUtf8(NotFound()));
    EXPECT_EQ("setItemIcon(\"" + NotFound() + "\",550,400)", NextCall());
    // A file that is not there gives 0 and 0, and the icon is sent nevertheless.
    visualizer->SetItemIcon(L"missing.jpg");
    EXPECT_EQ("setItemIcon(\"missing.jpg\",0,0)", NextCall());
}

TEST_F(VisualizerTest, InitializeFailsWithoutAMoviePlayerAndPaintsBlackWithOne)
{
    Make(L"");
    const wxColour before = visualizer->GetBackgroundColour();
    EXPECT_THROW(visualizer->Initialize(), Exception);
    // The failure comes before the painting, so the old colour remains.
    EXPECT_EQ(before, visualizer->GetBackgroundColour());
    delete visualizer;
    // Null makes StartAndConnect build a new visualizer, this time with the default player.
    visualizer = nullptr;
    StartAndConnect();
    EXPECT_EQ(*wxBLACK, visualizer->GetBackgroundColour());
}

TEST_F(VisualizerTest, AfterCloseTheMoviesCommandsAreNotCarriedOut)
{
    StartAndConnect();
    visualizer->Close();
    ASSERT_TRUE(peer.Send("SkinDirty,1"));
    // The engine's commands still are, on this thread: once that one has run,
    // the one before was handled by nobody.
    ASSERT_TRUE(EngineBarrier(peer));
    // The flag starts at 0, so a command carried out after Close would show here as 1.
    EXPECT_EQ(0, visualizer->IsDirty());
}

}  // namespace
}  // namespace Sonvia::Testing

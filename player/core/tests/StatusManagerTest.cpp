// The status manager: the status stack, progress sinks, questions answered on
// the GUI thread, and the status picture.
#include "FileSystemPath.h"
#include "CoreTestSupport.h"
#include "RecordingVisualizer.h"

#include "core/CoreImp.h"
#include "events/QueuedEventMarshaller.h"
#include "events/StatusEventArgs.h"
#include "events/StatusModeEventArgs.h"
#include "helpers/ScopedStatus.h"
#include "services/StatusManager.h"

#include <gtest/gtest.h>

#include <thread>

using Sonvia::StatusEventArgs;
using Sonvia::StatusModeEventArgs;
using Sonvia::Services::StatusManager;

namespace {

// Records what the status panel would show, and answers as told.
class StatusPanel : public Sonvia::API::IEventHandler {
public:
    int Invoke(Sonvia::API::IBase*, Sonvia::API::IEventArgs* args) override
    {
        // The cast is unchecked, so this handler fits only an event that sends StatusEventArgs.
        auto* status = static_cast<StatusEventArgs*>(args);
        texts.push_back(status->Text);
        kinds.push_back(status->Kind);
        threads.push_back(std::this_thread::get_id());
        // Result and Reply are written into the arguments themselves, so the asker can read them
        // once the handlers have run. Other kinds leave both fields as they came.
        if (status->Kind == StatusEventArgs::Question)
            status->Result = answer;
        if (status->Kind == StatusEventArgs::Prompt)
            status->Reply = reply;
        return 0;
    }
    std::vector<std::wstring> texts;
    std::vector<int> kinds;
    std::vector<std::thread::id> threads;
    // Differs from the 0 that AskQuestion gives without a subscriber, so the two outcomes can be
    // told apart.
    int answer = 1;
    // Holds one character beyond ASCII, so a narrow AskText has to convert it: U+00E9 becomes the
    // two UTF-8 bytes C3 A9.
    std::wstring reply = L"typed \u00e9";
    SONVIA_RESERVED_SLOTS
};

class ModeRecorder : public Sonvia::API::IEventHandler {
public:
    int Invoke(Sonvia::API::IBase*, Sonvia::API::IEventArgs* args) override
    {
        auto* mode = static_cast<StatusModeEventArgs*>(args);
        events.emplace_back(mode->Sink, mode->Mode);
        return 0;
    }
    std::vector<std::pair<Sonvia::API::IProgressCallback*, int>> events;
    SONVIA_RESERVED_SLOTS
};

class StatusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        status.StatusChanged.Subscribe(&panel);
        status.StatusModeChanged.Subscribe(&modes);
    }
    // Declared first, so it is built before the manager and the recorders and destroyed after
    // them.
    Sonvia::Testing::DeliveryReset delivery;
    StatusManager status;
    StatusPanel panel;
    ModeRecorder modes;
};

// All steps run on one manager, so each row starts from the stack the row above left. An entry
// cleared below the top is only marked: it keeps its index until the top goes, then leaves with
// it.
TEST_F(StatusTest, StatusStackAnnouncesWhatIsLeftOnTop)
{
    // Each step: push (text) or clear (index); then the text announced and the stack left.
    struct Step {
        // Null makes the step a clear, and the index in clear is then used.
        const wchar_t* push;
        int clear;
        const wchar_t* announced;
        std::vector<std::wstring> stack;
    };
    const Step steps[] = {
        {L"A", -1, L"A", {L"A"}},
        {L"B", -1, L"B", {L"A", L"B"}},
        {nullptr, 1, L"A", {L"A"}},            // clear the top: A shows again
        {L"B", -1, L"B", {L"A", L"B"}},        // index 1 is used again
        {nullptr, 0, L"", {L"A", L"B"}},       // clear below the top: blank, both stay
        {nullptr, 1, L"", {}},                 // clear the top: both go
        {L"C", -1, L"C", {L"C"}},
    };
    for (const Step& step : steps) {
        if (step.push != nullptr) {
            // The expected stack also gives the expected index: after B it holds two texts, so
            // PushStatus must return 1.
            EXPECT_EQ(static_cast<int>(step.stack.size()) - 1, status.PushStatus(std::wstring(step.push)));
        } else {
            status.ClearStatus(step.clear);
        }
        // An assertion that ends the test, since back() on an empty vector is undefined.
        ASSERT_FALSE(panel.texts.empty());
        EXPECT_EQ(step.announced, panel.texts.back());
        EXPECT_EQ(step.stack, status.GetStatusTexts());
    }
    // Only C is left, at index 0, so both 7 and -1 lie outside the stack. Counting events shows
    // that an ignored clear announces nothing, not even the same text again.
    const size_t events = panel.texts.size();
    status.ClearStatus(7);
    status.ClearStatus(-1);
    EXPECT_EQ(events, panel.texts.size()) << "an index outside the stack is ignored";
}

TEST_F(StatusTest, NestedScopedStatusLeavesTheStackAsItWas)
{
    status.PushStatus(std::wstring(L"outer"));
    {
        Sonvia::Helpers::ScopedStatus first(&status, L"one");
        // Locals are destroyed in reverse order, so second ends before first and each gives back
        // what is then the top entry.
        Sonvia::Helpers::ScopedStatus second(&status, L"two");
        EXPECT_EQ(3u, status.GetStatusTexts().size());
    }
    EXPECT_EQ(std::vector<std::wstring>{L"outer"}, status.GetStatusTexts());
    EXPECT_EQ(L"outer", panel.texts.back());
    Sonvia::Helpers::ScopedStatus withoutCore(static_cast<const wchar_t*>(nullptr));  // no core status manager: nothing
}

TEST_F(StatusTest, ProgressSinksStackOnceEachAndNullStandsForTheDummy)
{
    Sonvia::Helpers::DummyProgressCallback job;
    Sonvia::API::IProgressCallback* dummy = status.GetDummyProgress();

    status.EndProgress(&job);
    EXPECT_TRUE(modes.events.empty()) << "nothing to end";

    status.BeginProgress(&job);
    status.BeginProgress(&job);
    EXPECT_EQ(1u, modes.events.size()) << "a sink already there fires nothing";
    // The stack now goes from job to job, dummy, dummy: null is replaced by the dummy, which is
    // exempt from the rule of one entry per sink. One event so far plus two makes three.
    status.BeginProgress(nullptr);
    status.BeginProgress(nullptr);
    EXPECT_EQ(3u, modes.events.size()) << "the dummy may stack twice";
    EXPECT_EQ(dummy, status.GetCurrentProgress());

    Sonvia::Helpers::DummyProgressCallback stranger;
    // With sinks on the stack, ending an unknown one removes nothing but still fires an event with
    // the current top. On an empty stack, as at the start, nothing is fired.
    status.EndProgress(&stranger);
    EXPECT_EQ(std::make_pair(dummy, 1), modes.events.back()) << "the unchanged top";
    // Each null takes one dummy off, so after two calls job is on top again.
    status.EndProgress(nullptr);
    status.EndProgress(nullptr);
    // The cast gives the pair the same type as the recorded events.
    EXPECT_EQ(std::make_pair(static_cast<Sonvia::API::IProgressCallback*>(&job), 1), modes.events.back());
    status.EndProgress(&job);
    // Ending the last sink reports a null sink, and the mode is still 1. A subscriber has to look
    // at the sink, not the mode, to see that no progress is left.
    EXPECT_EQ(std::make_pair(static_cast<Sonvia::API::IProgressCallback*>(nullptr), 1), modes.events.back());
    EXPECT_EQ(L"****", dummy->GetProgressText());
    EXPECT_FALSE(dummy->IsCancelled());
}

// Text from outside shows its control characters as the log writes them:
// a box keeps only the line feeds that part its lines, a status is one line.
TEST_F(StatusTest, ControlCharactersAreShownAsTheLogWritesThem)
{
    const std::wstring outside = L"Radio\x1b[2J\rforged\u2028x\u0085y\tz\u202ereversed\u2067";
    const std::wstring escaped = L"Radio\\x1b[2J\\rforged\\u2028x\\x85y\\tz\\u202ereversed\\u2067";
    status.ShowMessage(L"Could not open the remote stream,\n" + outside);
    // The backslash stays single, and the two line feeds between a and c stay real. The last line
    // feed has no line after it, so it is written out like the carriage return before it.
    status.ShowError(std::wstring(L"a\\b\n\nc\r\n"));
    status.AskQuestion(L"Play " + outside + L"?\nReally?");
    const int index = status.PushStatus(L"Downloading Echoverse: " + outside + L"\nnext");
    EXPECT_EQ((std::vector<std::wstring>{L"Could not open the remote stream,\n" + escaped, L"a\\b\n\nc\\r\n",
                                         L"Play " + escaped + L"?\nReally?",
                                         L"Downloading Echoverse: " + escaped + L"\\nnext"}),
              panel.texts);
    // The stack keeps the escaped text, not the text that was passed in.
    EXPECT_EQ((std::vector<std::wstring>{L"Downloading Echoverse: " + escaped + L"\\nnext"}), status.GetStatusTexts());
    status.ClearStatus(index);
}

TEST_F(StatusTest, QuestionsWithoutASubscriberAnswerNothing)
{
    StatusManager lonely;
    EXPECT_EQ(0, lonely.AskQuestion(std::wstring(L"Really?")));
    EXPECT_EQ(L"", lonely.AskText(std::wstring(L"Name?")));
    // The cast selects the narrow overload. A null question is accepted, and the result must be an
    // empty string, since EXPECT_STREQ fails on a null pointer.
    EXPECT_STREQ("", lonely.AskText(static_cast<const char*>(nullptr)));
}

TEST_F(StatusTest, AWorkerWaitsForTheAnswerGivenOnTheGuiThread)
{
    // Stands in for the GUI loop. It is a local used by the worker, so the worker must be joined
    // before this scope ends.
    Sonvia::Helpers::QueuedEventMarshaller gui;
    Sonvia::EventDelivery::SetMarshaller(&gui);
    int answer = -1;
    std::string reply;
    std::thread worker([&] {
        status.ShowError("disk full");
        answer = status.AskQuestion("Go on?");
        reply = status.AskText("Name?");
        // Must come last on the worker: it ends RunUntilShutdown below, without which the main
        // thread would never reach the join.
        gui.Shutdown();
    });
    gui.RunUntilShutdown();
    worker.join();
    // Read only after the join, which orders the worker's writes before these reads. The starting
    // -1 would show an answer that was never set.
    EXPECT_EQ(1, answer);
    EXPECT_EQ("typed \xc3\xa9", reply);
    EXPECT_EQ((std::vector<int>{StatusEventArgs::Error, StatusEventArgs::Question, StatusEventArgs::Prompt}), panel.kinds);
    for (const std::thread::id& thread : panel.threads)
        EXPECT_EQ(std::this_thread::get_id(), thread) << "handlers run on the GUI thread";
}

TEST_F(StatusTest, StatusPictureIsWrittenAndShownOnlyInModeTwo)
{
    Sonvia::Testing::TemporaryHome home;
    Sonvia::CoreImp::Get().Initialize(sonvia::FromPath(home.AppData()), false, false);
    Sonvia::Testing::RecordingVisualizer scene;
    Sonvia::CoreImp::Get().SetActiveVisualizer(&scene);
    std::vector<std::wstring> written;
    bool writes = true;
    // The writer saves nothing: it notes the path and reports success or failure through writes,
    // which the test changes later.
    status.SetImageWriter([&](Sonvia::API::IInfo*, const std::wstring& path) {
        written.push_back(path);
        return writes;
    });
    // An info with nothing in it is enough, as the writer above never looks at it.
    class Blank : public Sonvia::API::IInfo {
    public:
        const char* GetName() override { return ""; }
        const char* SetName(const char*) override { return ""; }
        const char* GetDescription() override { return ""; }
        const char* SetDescription(const char*) override { return ""; }
        int GetFirstNumber() override { return 0; }
        void SetFirstNumber(int) override {}
        int GetSecondNumber() override { return -1; }
        void SetSecondNumber(int) override {}
        wxBitmap* GetImage1() override { return nullptr; }
        void SetImage1(wxBitmap*) override {}
        wxBitmap* GetImage2() override { return nullptr; }
        void SetImage2(wxBitmap*) override {}
        wxBitmap* GetImage3() override { return nullptr; }
        void SetImage3(wxBitmap*) override {}
        SONVIA_RESERVED_SLOTS
    } blank;
    Sonvia::API::IInfo* info = &blank;

    // Mode 1 writes the picture but does not hand it to the visualizer; mode 2 does both.
    status.ShowStatusImage(info, 1);
    const std::wstring file = sonvia::FromPath(home.UserData() / "temp" / "flashStatus");
    EXPECT_EQ(std::vector<std::wstring>{file}, written);
    EXPECT_TRUE(scene.statusImages.empty());
    status.ShowStatusImage(info, 2);
    EXPECT_EQ(std::vector<std::wstring>{file}, scene.statusImages);
    writes = false;
    status.ShowStatusImage(info, 2);
    EXPECT_EQ(1u, scene.statusImages.size()) << "a picture that was not saved is not shown";
    status.ClearStatusImage(1);
    // Clearing in mode 2 reaches the visualizer as an empty path.
    status.ClearStatusImage(2);
    EXPECT_EQ(L"", scene.statusImages.back());

    // scene is a local, so it is taken out of the core before it goes. The two calls after this
    // only have to return with no visualizer set.
    Sonvia::CoreImp::Get().SetActiveVisualizer(nullptr);
    status.ShowStatusImage(info, 2);
    status.ClearStatusImage(2);
    Sonvia::CoreImp::Get().CloseServices();
}

}  // namespace

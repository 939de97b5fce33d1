#pragma once

// The window tests of the scene: one process with the toolkit under Xvfb and
// the program's services (the real catalog) in a private home; the test's
// main thread is the GUI thread and runs marshalled calls through Gui().
#include "FlashHostStandIn.h"
#include "GuiQueue.h"
#include "MoviePeer.h"

#include "api/IEventHandler.h"
#include "core/CoreImp.h"
#include "events/StatusEventArgs.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/StatusManager.h"
#include "settings/PropertyMap.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Sonvia::Testing {

GuiQueue& Gui();

// Runs the calls posted to the GUI thread until the condition holds; false
// when none comes for a long while first. (A message the engine's group does
// not take costs two calls: the group looks at it on the GUI thread first.)
inline bool PumpUntil(const std::function<bool()>& done)
{
    while (!done()) {
        if (!Gui().RunNext())
            return false;
    }
    return true;
}

// The movie sends the engine a command (it flips the record mode); true once
// the engine has carried it out, on this thread. Everything the movie sent
// before has been handled by then.
bool EngineBarrier(MoviePeer& peer);

inline PropertyMap& AppSettings()
{
    return *CoreImp::Get().GetConfiguration()->GetConfiguration().GetSection(L"appSettings");
}

// The header of a movie with a 550 x 400 stage.
inline std::string PlainSwf()
{
    return std::string("FWS\x09\x2A\x00\x00\x00\x78\x00\x05\x5F\x00\x00\x0F\xA0\x00\x00\x18\x01\x00", 21);
}

// The message boxes the status service is asked to show.
class StatusMessages : public API::IEventHandler {
public:
    StatusMessages() { CoreImp::Get().GetStatusManager()->StatusChanged.Subscribe(this); }
    ~StatusMessages() override { CoreImp::Get().GetStatusManager()->StatusChanged.Unsubscribe(this); }

    int Invoke(API::IBase*, API::IEventArgs* args) override
    {
        auto* status = dynamic_cast<StatusEventArgs*>(args);
        if (status != nullptr && status->Kind == StatusEventArgs::Message)
            texts.push_back(status->Text);
        return 0;
    }

    std::vector<std::wstring> texts;
    SONVIA_RESERVED_SLOTS
};

// A frame to put the control in, gone after the test; a setting changed in
// the test is put back.
class WindowTest : public ::testing::Test {
protected:
    WindowTest() : frame(new wxFrame(nullptr, wxID_ANY, "scene", wxDefaultPosition, wxSize(400, 300))) {}
    ~WindowTest() override
    {
        delete frame;
        for (const auto& [key, value] : mSaved)
            AppSettings().Set(key, value);
    }

    void SetSetting(const std::wstring& key, const std::wstring& value)
    {
        if (mSaved.find(key) == mSaved.end())
            mSaved[key] = AppSettings().Get(key);
        AppSettings().Set(key, value);
    }

    wxFrame* frame;

private:
    std::map<std::wstring, std::wstring> mSaved;
};

}  // namespace Sonvia::Testing

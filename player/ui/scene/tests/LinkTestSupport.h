#pragma once

// What the link tests share: a "GUI" thread of their own that runs the
// marshalled calls, an "ae" group that records what reaches it, and a
// recorder of the link's MovieMessage event.
#include "FlashEventArgs.h"
#include "MoviePeer.h"

#include "api/ICommandGroup.h"
#include "api/IEventHandler.h"
#include "errors/AudioException.h"
#include "events/EventDelivery.h"
#include "events/QueuedEventMarshaller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Sonvia::Testing {

constexpr std::chrono::milliseconds Patience{20000};

// A thread that plays the GUI thread: the core's queued marshaller runs the
// calls other threads post, there, until the object goes.
class GuiThread {
public:
    GuiThread()
    {
        std::promise<void> bound;
        mThread = std::thread([this, &bound] {
            marshaller.BindToCurrentThread();
            mId = std::this_thread::get_id();
            bound.set_value();
            marshaller.RunUntilShutdown();
        });
        bound.get_future().wait();
        EventDelivery::SetMarshaller(&marshaller);
    }
    ~GuiThread()
    {
        EventDelivery::SetMarshaller(nullptr);
        marshaller.Shutdown();
        mThread.join();
    }
    std::thread::id Id() const { return mId; }

    Helpers::QueuedEventMarshaller marshaller;

private:
    std::thread mThread;
    std::thread::id mId;
};

struct Received {
    std::wstring name;
    std::wstring arguments;  // joined with "|" for the group
    std::thread::id thread;
};

inline std::wstring Joined(const std::vector<std::wstring>& pieces)
{
    std::wstring text = L"[";
    for (size_t i = 0; i < pieces.size(); ++i)
        text += (i > 0 ? L"|" : L"") + pieces[i];
    return text + L"]";
}

// Things that arrive from another thread, waited for by count.
class Arrivals {
public:
    void Add(Received item)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mItems.push_back(std::move(item));
        mChanged.notify_all();
    }
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mLock);
        return mChanged.wait_for(lock, Patience, [&] { return mItems.size() >= count; });
    }
    std::vector<Received> Items()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mItems;
    }
    std::vector<std::wstring> Names()
    {
        std::vector<std::wstring> names;
        for (const Received& item : Items())
            names.push_back(item.name);
        return names;
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    std::vector<Received> mItems;
};

// Stands in for the engine's "ae" group: takes the names it is told to,
// throws AudioException for `failing`.
class RecordingGroup : public Services::ICommandGroup {
public:
    explicit RecordingGroup(std::set<std::wstring> takes = {L"PlayAudio"}) : mTakes(std::move(takes)) {}

    bool ExecuteCommand(const std::wstring& command, const std::vector<std::wstring>& arguments) override
    {
        calls.Add({command, Joined(arguments), std::this_thread::get_id()});
        if (command == failing)
            throw Services::AudioException(L"the engine refused");
        return mTakes.count(command) > 0;
    }
    bool ExecuteCommand(const std::wstring&, std::map<std::wstring, std::wstring>&) override { return false; }

    Arrivals calls;
    std::wstring failing = L"Boom";
    SONVIA_RESERVED_SLOTS

private:
    std::set<std::wstring> mTakes;
};

// Records the link's MovieMessage firings and the thread each ran on.
class MessageRecorder : public API::IEventHandler {
public:
    int Invoke(API::IBase*, API::IEventArgs* args) override
    {
        auto* message = dynamic_cast<UI::Controls::FlashEventArgs*>(args);
        if (message != nullptr)
            messages.Add({message->Name, message->Arguments, std::this_thread::get_id()});
        return 0;
    }

    Arrivals messages;
    SONVIA_RESERVED_SLOTS
};

}  // namespace Sonvia::Testing

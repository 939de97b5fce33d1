/*
 * Connects an engine, in the fixture with two instances of the test module, and checks how
 * parameter changes travel. A change made from outside is either queued for the update thread or
 * delivered on the calling thread by a waiting setter; a module's own change goes to the
 * registered callbacks. Probe functions from the module's library report what the modules heard,
 * while recordCallback collects what the callbacks heard. Queued changes arrive later, so a test
 * has to wait, for example with drain(), before it looks at results.
 */
#include "CModuleManager.h"
#include "CParameterManager.h"
#include "EngineTestSupport.h"
#include "IParameterEditor.h"
#include "KovaErrors.h"
#include "TestProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <mutex>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using kova::error::parameters::invalid_parameter_id;
using kova::error::parameters::invalid_parameter_index;

// The kernel's thread id, which the tests compare with the thread stored in a delivery or a
// callback record.
long currentThread()
{
    return static_cast<long>(syscall(SYS_gettid));
}

struct CallbackRecord {
    int id;
    int index;
    long thread;
};
std::mutex gCallbackMutex;
std::vector<CallbackRecord> gCallbacks;

void recordCallback(int id, int index, void*)
{
    std::lock_guard<std::mutex> lock(gCallbackMutex);
    gCallbacks.push_back({id, index, currentThread()});
}

// Swapping under the lock empties the shared list and returns what it held in one step, so a
// record added meanwhile by the update thread is neither lost nor returned twice.
std::vector<CallbackRecord> takeCallbacks()
{
    std::lock_guard<std::mutex> lock(gCallbackMutex);
    std::vector<CallbackRecord> taken;
    taken.swap(gCallbacks);
    return taken;
}

class Parameters : public ::testing::Test {
protected:
    // Creates first before second, and tests rely on that order: the gain parameters get ids 15
    // and 17, and deliveries are expected in ascending module id. A failed assertion here keeps
    // the test body from running.
    void SetUp() override
    {
        ASSERT_EQ(0, e.connectResult);
        manager = e.director()->GetParameterManager();
        modules = e.director()->GetModuleManager();
        const std::string library = e.folders.Modules() + "/libTestModule.so";
        modules->CreateModule(1, first, L"first");
        modules->CreateModule(1, second, L"second");
        take = reinterpret_cast<TakeDeliveriesFunction>(ProbeSymbol(library, "TestProbe_TakeDeliveries"));
        setResult = reinterpret_cast<SetResultFunction>(ProbeSymbol(library, "TestProbe_SetResult"));
        setOwnGain = reinterpret_cast<SetOwnGainFunction>(ProbeSymbol(library, "TestProbe_SetOwnGain"));
        ASSERT_TRUE(take && setResult && setOwnGain);
        takeCallbacks();
    }
    void TearDown() override { takeCallbacks(); }

    // Finds a module's parameter by name, since its id depends on what was created before it.
    // Returns 0 when there is none, an id under which GetParameter() finds nothing.
    int gainOf(int mid)
    {
        auto* listed = manager->GetParameters(mid);
        for (listed->First(); !listed->IsDone(); listed->Next()) {
            if (std::wstring(L"Gain") == listed->GetCurrent()->GetParameterName())
                return listed->GetCurrent()->GetParameterID();
        }
        return 0;
    }
    // Drains the queue: a marker change goes through after everything before it.
    void drain()
    {
        // The callback sets this from the update thread, hence the atomic. The marker is a play
        // time change, so a test with its own callback on parameter 7 hears it too.
        std::atomic<bool> seen{false};
        manager->RegisterParameterCallback(7, &markSeen, &seen);
        manager->GetParameter(7)->SetParameterValue(0.0f, 0, false, true);
        const bool drained = WaitFor([&] { return seen.load(); });
        // Taken off by the function it was listed with: left on, it would
        // write into this frame long after it is gone.
        manager->UnregisterParameterCallback(7, &markSeen);
        // Checked only after the callback is off, because a failed ASSERT returns at once. It
        // leaves drain() but not the test that called it.
        ASSERT_TRUE(drained);
    }
    static void markSeen(int, int, void* seen) { static_cast<std::atomic<bool>*>(seen)->store(true); }

    ConnectedEngine e{"TestModule"};
    CParameterManager* manager = nullptr;
    CModuleManager* modules = nullptr;
    int first = 0, second = 0;
    TakeDeliveriesFunction take = nullptr;
    SetResultFunction setResult = nullptr;
    SetOwnGainFunction setOwnGain = nullptr;
};

TEST_F(Parameters, EngineParametersAfterConnect)
{
    struct Row {
        int id;
        const wchar_t* name;
        PARAMETER_TYPE type;
        std::vector<float> values;  // one per item (value parameters)
    };
    const Row rows[] = {
        {2, L"AudioBufferSize", PARAMETER_TYPE_VALUE, {2048.0f}},
        {3, L"AudioGainControl", PARAMETER_TYPE_VALUE, {0.0f, 1.0f}},
        {4, L"AudioSeekControl", PARAMETER_TYPE_VALUE, {0.0f}},
        {5, L"AudioLoopControl", PARAMETER_TYPE_VALUE, {0.0f, 0.0f}},
        {6, L"AudioMuteControl", PARAMETER_TYPE_VALUE, {0.0f}},
        {7, L"AudioPlayTime", PARAMETER_TYPE_VALUE, {0.0f}},
        {8, L"AudioPlayState", PARAMETER_TYPE_VALUE, {0.0f}},
        {9, L"LoadFile", PARAMETER_TYPE_VALUE, {0.0f}},
        {10, L"AsyncLoadResult", PARAMETER_TYPE_STRING, {}},
        {11, L"StatusInfo", PARAMETER_TYPE_STRING, {}},
        {12, L"DisplayUpdate", PARAMETER_TYPE_STRING, {}},
        {13, L"RuntimeError", PARAMETER_TYPE_VALUE, {0.0f}},
        {14, L"ModuleReset", PARAMETER_TYPE_VALUE, {0.0f}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        CParameter* parameter = manager->GetParameter(row.id);
        ASSERT_NE(nullptr, parameter);
        EXPECT_STREQ(row.name, parameter->GetParameterName());
        EXPECT_EQ(0, parameter->GetOwnerMID());
        EXPECT_EQ(row.type, parameter->GetType());
        if (row.type == PARAMETER_TYPE_STRING) {
            EXPECT_EQ(1, parameter->GetParameterItemCount());
            EXPECT_EQ(L"", parameter->StringAt(0));
        } else {
            ASSERT_EQ(static_cast<int>(row.values.size()), parameter->GetParameterItemCount());
            for (size_t i = 0; i < row.values.size(); ++i)
                EXPECT_EQ(row.values[i], parameter->ValueAt(static_cast<int>(i)));
        }
    }
    EXPECT_EQ(nullptr, manager->GetParameter(0));
    EXPECT_EQ(nullptr, manager->GetParameter(1));
}

TEST_F(Parameters, IdsArePinnedOrTheLowestFree)
{
    // Ids 11 to 14 are the engine's; the two modules took 15 to 18.
    EXPECT_EQ(15, gainOf(first));
    EXPECT_EQ(17, gainOf(second));
    // Pins id 19 to the name Gain of module 9 before that module exists. From then on GenerateID()
    // passes over 19 for another name, giving 20 although no parameter uses 19 yet, and returns 19
    // for that module and name.
    manager->LoadParameter(9, 19, L"Gain", L"", {L"0.25"});
    EXPECT_EQ(20, manager->GenerateID(5, L"Other")) << "a pinned id is never generated";
    EXPECT_EQ(19, manager->GenerateID(9, L"Gain"));
    // Reserves module id 9 for the instance created next, so CreateModule() returns 9 and its Gain
    // picks up the pinned id and the saved 0.25.
    modules->LoadModule(9, L"libTestModule.so");
    int pinned = 0;
    modules->CreateModule(1, pinned, L"pinned");
    ASSERT_EQ(9, pinned);
    EXPECT_EQ(19, gainOf(9));
    drain();
    EXPECT_EQ(0.25f, manager->GetParameter(19)->ValueAt(0)) << "the saved value replaces the default";
    bool savedValueDelivered = false;
    for (const auto& delivery : take())
        savedValueDelivered |= delivery.mid == 9 && delivery.parameterId == 19 && delivery.value == 0.25f;
    EXPECT_TRUE(savedValueDelivered);

    IParameter* clash = nullptr;
    EXPECT_THROW(manager->CreateParameter(0, L"Clash", 1.0f, nullptr, clash, 17, true), invalid_parameter_id);
    EXPECT_EQ(nullptr, clash);
}

TEST_F(Parameters, RoutingOfChanges)
{
    const int gain = gainOf(first);
    manager->RegisterParameterCallback(gain, &recordCallback, nullptr);
    setResult(first, 1);
    const long caller = currentThread();

    // One way to change the gain, and who must hear it. observerOnCaller is compared for each
    // delivery, so it has no effect in rows where the module hears nothing.
    struct Case {
        const char* label;
        std::function<int()> change;
        bool observersHear;
        bool observerOnCaller;
        bool callbacksHear;
        int result;
    };
    // Rows run in order and build on each other: editor_waiting stores 3.0, so the next row sets
    // an equal value, reaches nobody and returns 0. A queued setter returns 0 although the module
    // answers 1, because that answer comes later; a waiting one passes the 1 back. Callbacks hear
    // a module's own change, and the module itself hears it only when it asks with true.
    const Case cases[] = {
        {"editor_queued", [&] { return manager->SetParameterValue(gain, 2.0f, 0, false); }, true, false, false, 0},
        {"editor_waiting", [&] { return manager->SetParameterValueAndWait(gain, 3.0f, 0, false); }, true, true, false, 1},
        {"editor_waiting_unchanged", [&] { return manager->SetParameterValueAndWait(gain, 3.0f, 0, false); }, false, false, false, 0},
        {"module_own", [&] { setOwnGain(first, 4.0f, false); return 0; }, false, false, true, 0},
        {"module_own_notify", [&] { setOwnGain(first, 5.0f, true); return 0; }, true, false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        take();
        takeCallbacks();
        EXPECT_EQ(c.result, c.change());
        drain();
        const auto deliveries = take();
        const auto callbacks = takeCallbacks();
        int toGain = 0;
        for (const auto& delivery : deliveries) {
            if (delivery.parameterId != gain)
                continue;
            ++toGain;
            EXPECT_EQ(first, delivery.mid);
            EXPECT_EQ(c.observerOnCaller, delivery.thread == caller);
        }
        EXPECT_EQ(c.observersHear ? 1 : 0, toGain);
        int gainCallbacks = 0;
        for (const auto& callback : callbacks) {
            if (callback.id != gain)
                continue;
            ++gainCallbacks;
            EXPECT_NE(caller, callback.thread) << "callbacks run on the update thread";
        }
        EXPECT_EQ(c.callbacksHear ? 1 : 0, gainCallbacks);
    }
    setResult(first, 0);
}

// The play time is published after every block; a render faster than real
// time must not wake the update thread for each one, yet every change still
// reaches every callback, in its place among the other changes.
TEST_F(Parameters, PlayTimeChangesAreDeliveredInRoundsEachInItsPlace)
{
    constexpr int kTimes = 1000;
    constexpr int kStateEvery = 100;
    CParameter* time = manager->GetParameter(7);
    CParameter* state = manager->GetParameter(8);
    manager->RegisterParameterCallback(7, &recordCallback, nullptr);
    manager->RegisterParameterCallback(8, &recordCallback, nullptr);
    drain();
    takeCallbacks();
    // Starts from a value the loop never sets, and waits until it is out so that the first timed
    // change is not mixed with earlier ones.
    time->SetParameterValue(-1.0f, 0, false, true);
    EXPECT_TRUE(manager->WaitUntilDelivered(std::chrono::seconds(10)));
    takeCallbacks();

    // Wake-ups are counted where the changes are queued: the thread's context
    // switches would also count every lock it waits for on a busy machine.
    const std::uint64_t before = manager->WakeUpCount();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= kTimes; ++i) {
        // A block every 50 microseconds, far faster than real time.
        const auto next = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
        time->SetParameterValue(static_cast<float>(i), 0, false, true);
        // The state is queued right after the time of the same step. The change for i = 300
        // belongs after exactly 300 times, and the remainder check below tests that the number
        // heard is a multiple of 100.
        if (i % kStateEvery == 0)
            state->SetParameterValue(static_cast<float>(i), 0, false, true);
        // Spins because a sleep may overrun 50 microseconds by far and slow the rate of changes.
        while (std::chrono::steady_clock::now() < next) {
        }
    }
    // Not drain(): its marker is itself a play time change and would make the count 1001.
    ASSERT_TRUE(manager->WaitUntilDelivered(std::chrono::seconds(10))) << "a wait sends held changes at once";
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // The limit below grows with the time taken. At least 1000 steps of 50 microseconds, or 50 ms,
    // pass here, which allows 50 / 2 + 20 = 45 wake-ups for 1010 changes.
    const long woken = static_cast<long>(manager->WakeUpCount() - before);

    const auto heard = takeCallbacks();
    int times = 0;
    for (const auto& callback : heard) {
        if (callback.id == 7) {
            ++times;
        } else {
            EXPECT_EQ(8, callback.id);
            EXPECT_EQ(0, times % kStateEvery) << "a state change comes after the times queued before it";
        }
    }
    EXPECT_EQ(kTimes, times) << "every change reaches the callbacks";
    // At most a round every few milliseconds, where one wake-up a change
    // would give twenty a millisecond.
    EXPECT_LE(woken, elapsed.count() / 2 + 20) << "over " << elapsed.count() << " ms";
    manager->UnregisterParameterCallback(7, &recordCallback);
    manager->UnregisterParameterCallback(8, &recordCallback);
}

TEST_F(Parameters, WaitingSetterCombinesObserverResults)
{
    setResult(first, 1);
    setResult(second, 2);
    // Both modules watch parameter 3. Their answers 1 and 2 come back as 3, which a sum and a
    // bitwise or would both give, so these numbers do not tell the two apart.
    EXPECT_EQ(3, manager->SetParameterValueAndWait(3, 0.5f, 1, false));
    // No drain() is needed: the waiting setter has made its deliveries by the time it returns.
    const auto deliveries = take();
    ASSERT_EQ(2u, deliveries.size());
    EXPECT_EQ(first, deliveries[0].mid) << "ascending module ids";
    EXPECT_EQ(1, deliveries[0].index);
    EXPECT_EQ(0.5f, deliveries[0].value);
    setResult(first, 0);
    setResult(second, 0);
}

TEST_F(Parameters, DeliveryWaitsForTheModuleMutex)
{
    const int gain = gainOf(first);
    IMutex* mutex = modules->GetModule(first)->GetMutex();
    mutex->Lock();
    manager->SetParameterValue(gain, 9.0f, 0, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(take().empty()) << "no delivery while the module is busy";
    mutex->Unlock();
    EXPECT_TRUE(WaitFor([&] { return !take().empty(); }));
}

TEST_F(Parameters, AChangeBackToTheCurrentValueWhileAnotherIsQueuedIsKept)
{
    const int held = gainOf(first);
    const int gain = gainOf(second);
    float original = 0.0f;
    ASSERT_EQ(0, manager->GetParameterValue(gain, original, 0));
    // The update thread waits on the first module while the second's gain
    // goes to 5 and back, both still queued.
    IMutex* mutex = modules->GetModule(first)->GetMutex();
    mutex->Lock();
    // This change sits ahead in the queue and blocks the update thread on the first module's
    // mutex, so both changes to the second gain stay queued until Unlock().
    manager->SetParameterValue(held, 9.0f, 0, false);
    manager->SetParameterValue(gain, original + 5.0f, 0, false);
    // Equals the value still stored, since the change to original + 5 is not delivered yet. Were
    // it compared with the stored value and dropped as unchanged, the gain would end at original +
    // 5.
    manager->SetParameterValue(gain, original, 0, false);
    mutex->Unlock();
    drain();
    float now = 0.0f;
    ASSERT_EQ(0, manager->GetParameterValue(gain, now, 0));
    EXPECT_EQ(original, now);
    float heard = -1.0f;
    for (const auto& delivery : take()) {
        if (delivery.mid == second)
            heard = delivery.value;
    }
    EXPECT_EQ(original, heard) << "the module heard the last value set";
}

TEST_F(Parameters, DestroyedModuleHearsNothing)
{
    modules->DestroyModule(second);
    for (int i = 0; i < 50; ++i)
        manager->SetParameterValue(3, static_cast<float>(i), 0, false);
    drain();
    // The first module watches parameter 3 as well and may go on hearing it, so only deliveries to
    // the destroyed one count as a failure.
    for (const auto& delivery : take())
        EXPECT_NE(second, delivery.mid);
}

TEST_F(Parameters, ConversionAndMismatchMessages)
{
    IParameter* value = nullptr;
    IParameter* text = nullptr;
    manager->CreateParameter(0, L"ValueParam", 1.0f, nullptr, value, 0, true);
    manager->CreateParameter(0, L"TextParam", std::wstring(L"x"), nullptr, text, 0, true);
    const std::wstring v = std::to_wstring(value->GetParameterID());
    const std::wstring t = std::to_wstring(text->GetParameterID());
    struct Case {
        std::function<void()> action;
        std::wstring expected;
    };
    // Each row makes one call that does not fit the parameter's stored type, its items or its
    // name, with the line it must log; an exception would fail the test. Later rows see what
    // earlier ones left: the text parameter is set to 2048 by one row and read back as 2048.0 by
    // the next.
    const Case cases[] = {
        {[&] { EXPECT_STREQ(L"1.000000", value->GetParameterString(0)); },
         L"Getting a parameter as a KSTR that persists as a value, ID=" + v + L", index=0"},
        {[&] { text->SetParameterValue(2048.0f, 0, false, false); },
         L"Paramter is set by a value but persists as a KSTR, ID=" + t + L", data=2048"},
        {[&] { EXPECT_EQ(2048.0f, text->GetParameterValue(0)); },
         L"Getting a parameter as a value that persists as a KSTR, ID=" + t + L", index=0"},
        {[&] { value->SetParameterString(L"0.25", 0, false, false); },
         L"Paramter is set by a KSTR but persists as a value, ID=" + v + L", data=0.25"},
        {[&] { text->AddParameterItem(0.5f); },
         L"Paramter item is being added by a value but the parameter persists as a KSTR, ID=" + t + L", data=0.500000"},
        {[&] { value->RemoveParameterItem(); }, L"Parameter doesn't have any items to remove, parameter ID=" + v},
        {[&] { value->GetChangedParameterIndex(); },
         L"Parameter:GetChangedParameterIndex: Index queue is empty. MID=0, Parameter=" + v},
        {[&] { value->GetParameterValue(3); }, L"Invalid parameter index, parameter ID=" + v + L", index=3"},
        {[&] { EXPECT_EQ(1, manager->SetParameterValueVector(text->GetParameterID(), {1.0f}, 0)); },
         L"Cannot convert string vector to a value vector."},
        {[&] { EXPECT_EQ(1, manager->SetParameterStringVector(value->GetParameterID(), {L"a"}, 0)); },
         L"Cannot convert value vector to a string vector."},
        {[&] { manager->SetParameterString(value->GetParameterID(), L"2.5abc", 0, false); },
         L"Paramter is being set by a string but persists as a value, ID=" + v + L", data=2.5abc"},
        {[&] { manager->SetParameterValue(text->GetParameterID(), 1.0f, 0, false); },
         L"Paramter is being set by a value but persists as a string, ID=" + t + L", data=1.000000"},
        {[&] { EXPECT_EQ(1, manager->LoadParameter(0, 2, L"NoSuchParameter", L"", {L"1"})); },
         L"Parameter load failed because the parameter could not be found, NoSuchParameter"},
    };
    for (const auto& c : cases) {
        c.action();
        // The log is read straight after the action, so the message has to be written before the
        // call returns, even for a queued setter. The whole log is searched, so a row needs a
        // message that no earlier row writes.
        EXPECT_NE(std::string::npos, e.folders.ReadLog("Engine.log").find(Narrow(c.expected))) << Narrow(c.expected);
    }
    // The last SetParameterString() and SetParameterValue() calls are queued and are sure to have
    // landed only after this: 2.5abc is stored as its leading number 2.5, and 1.0 becomes the text
    // 1.000000.
    drain();
    EXPECT_EQ(2.5f, value->GetParameterValue(0));
    EXPECT_EQ(L"1.000000", Wide(Narrow(text->GetParameterString(0))));
}

TEST_F(Parameters, ItemsAndEdgeCases)
{
    IParameter* p = nullptr;
    manager->CreateFloatParameter(0, L"Empty", nullptr, p);
    EXPECT_EQ(0.0f, p->GetParameterValue(0)) << "an empty item reads 0";
    // The return value is the index of the new item: item 0 exists from the start, so the two
    // calls give 1 and 2 and the count is 3.
    EXPECT_EQ(1, p->AddParameterItem());
    EXPECT_EQ(2, p->AddParameterItem(3.0f));
    EXPECT_THROW(p->ClearParameterItem(5), invalid_parameter_index);
    p->ClearParameterItem(2);
    EXPECT_EQ(3, p->GetParameterItemCount());
    EXPECT_EQ(0.0f, p->GetParameterValue(2));
    p->SetParameterValue(7.0f, 2, false, false);
    EXPECT_EQ(7.0f, p->GetParameterValue(2)) << "a setter creates element 0";
    p->RemoveParameterItem();
    EXPECT_EQ(2, p->GetParameterItemCount());

    IParameter* named = nullptr;
    // A name stops at its first newline, so this is stored as Gain, the next call's name comes out
    // empty and the third is a duplicate. The modules' own Gain parameters do not clash with it,
    // as names are kept apart by owner.
    manager->CreateParameter(0, L"Gain\nLeft", 0.0f, nullptr, named, 0, true);
    EXPECT_STREQ(L"Gain", named->GetParameterName());
    EXPECT_THROW(manager->CreateParameter(0, L"\nLeft", 0.0f, nullptr, named, 0, true),
                 kova::error::parameters::invalid_parameter_name);
    EXPECT_THROW(manager->CreateParameter(0, L"Gain", 0.0f, nullptr, named, 0, true),
                 kova::error::parameters::duplicate_parameter_name);
    // The failed calls set the pointer back to null; before them it pointed at the Gain parameter.
    EXPECT_EQ(nullptr, named);
    EXPECT_THROW(manager->GetSystemParameter(first, 100, nullptr, named), invalid_parameter_id);
    // Two different failures: an unknown parameter throws, while a known one without this callback
    // returns 1.
    EXPECT_THROW(manager->UnregisterParameterCallback(999, &recordCallback), invalid_parameter_id);
    EXPECT_EQ(1, manager->UnregisterParameterCallback(7, &recordCallback));
    const wchar_t* text = nullptr;
    EXPECT_THROW(manager->GetParameterString(3, text, 2), invalid_parameter_index);
    EXPECT_THROW(manager->GetParameterString(3, text, -1), invalid_parameter_index);
}

// Whole recordings pass through items: they change hands without a copy.
TEST_F(Parameters, WholeListsChangeHandsWithoutACopy)
{
    IParameter* block = nullptr;
    manager->CreateParameter(0, L"Block", 0.0f, nullptr, block, 0, true);
    const int id = block->GetParameterID();
    manager->RegisterParameterCallback(id, &recordCallback, nullptr);
    // Tells whether item 0 uses exactly this storage and length. The address 1 and the count 99
    // match no expected result, so a call that left either untouched would be noticed.
    const auto holds = [&](const float* storage, std::size_t length) {
        const float* values = reinterpret_cast<const float*>(1);
        std::size_t count = 99;
        EXPECT_EQ(0, manager->GetParameterValues(id, values, count, 0));
        return values == storage && count == length;
    };

    // From outside at once: the item holds the caller's storage itself.
    std::vector<float> given = {1.0f, 2.0f, 3.0f};
    // Moving a vector hands over its allocation, so this address stays valid after given is
    // emptied and shows that no copy was made.
    const float* storage = given.data();
    ASSERT_EQ(0, manager->SetParameterValueVectorAndWait(id, std::move(given), 0));
    EXPECT_TRUE(given.empty());
    EXPECT_TRUE(holds(storage, 3));

    // Out to its module, which leaves the item empty, and back in from it.
    std::vector<float> taken;
    block->TakeParameterValueVector(taken, 0);
    EXPECT_EQ(storage, taken.data());
    EXPECT_TRUE(holds(nullptr, 0));
    // Called on the parameter and not through the manager, this counts as the module's own change,
    // the one that the callbacks hear at the end.
    block->SetParameterValueVector(std::move(taken), 0);
    EXPECT_TRUE(holds(storage, 3));

    // A queued list lands whole when it is delivered.
    manager->SetParameterValueVector(id, {4.0f, 5.0f}, 0);
    drain();
    const std::vector<float>* landed = nullptr;
    ASSERT_EQ(0, manager->GetParameterValueVector(id, landed, 0));
    ASSERT_NE(nullptr, landed);
    EXPECT_EQ((std::vector<float>{4.0f, 5.0f}), *landed);

    // drain() has already waited for the queued list, so the callback can come off before the
    // records are collected. Only one change is heard: setting through the manager, waiting or
    // queued, reaches no callback.
    manager->UnregisterParameterCallback(id, &recordCallback);
    std::vector<int> heard;
    for (const CallbackRecord& record : takeCallbacks()) {
        if (record.id == id)
            heard.push_back(record.index);
    }
    EXPECT_EQ(std::vector<int>{0}, heard) << "callbacks hear the module's own change, as ever";
}

TEST_F(Parameters, QueuedChangeForARemovedParameterIsReported)
{
    IParameter* doomed = nullptr;
    manager->CreateParameter(0, L"Doomed", 0.0f, nullptr, doomed, 0, true);
    const int id = doomed->GetParameterID();
    IMutex* mutex = modules->GetModule(first)->GetMutex();
    mutex->Lock();  // hold the update thread on a delivery to the module
    // Its delivery blocks on the mutex held here, which keeps the next change in the queue until
    // the parameter is gone. Without it the update thread could apply that change before
    // RemoveParameter() and nothing would be logged.
    manager->SetParameterValue(gainOf(first), 42.0f, 0, false);
    manager->SetParameterValue(id, 1.0f, 0, false);
    manager->RemoveParameter(id);
    mutex->Unlock();
    drain();
    EXPECT_NE(std::string::npos,
              e.folders.ReadLog("Engine.log").find("Something really went wrong....could not find parameter " +
                                                   std::to_string(id) + " while updating."));
}

// Queues many changes and disconnects without waiting, so the shutdown has to cope with whatever
// the update thread has not delivered yet. How much that is can vary, hence several rounds, each
// with an engine of its own.
TEST(ParametersShutdown, DisconnectWithChangesStillQueued)
{
    for (int round = 0; round < 5; ++round) {
        ConnectedEngine e({"TestModule"});
        ASSERT_EQ(0, e.connectResult);
        CParameterManager* manager = e.director()->GetParameterManager();
        int mid = 0;
        e.director()->GetModuleManager()->CreateModule(1, mid, L"");
        for (int i = 0; i < 20000; ++i)
            manager->SetParameterValue(3, static_cast<float>(i), 0, false);
        EXPECT_EQ(0, DisconnectFromAudioEngine());
    }
}

}  // namespace

#pragma once

#include "CParameter.h"
#include "ChangedParameter.h"
#include "Event.h"
#include "IParameterEditor.h"
#include "IThread.h"
#include "ModuleGate.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

class CModuleManager;

struct SavedParameter {
    int id;
    std::wstring name;
    std::wstring description;
    std::vector<std::wstring> values;
    int remaining;
};

class CParameterManager;

class CParameterIterator : public IInfoIterator<IParameterInfo*> {
public:
    explicit CParameterIterator(CParameterManager* manager) : mManager(manager) {}
    void First() override { mPosition = 0; }
    void Next() override { ++mPosition; }
    IParameterInfo* GetCurrent() override;
    bool IsDone() override { return mPosition >= GetCount(); }
    int GetCount() override;
    void SetModuleId(int mid) { mModuleId = mid; }

private:
    CParameterManager* mManager;
    int mPosition = 0;
    int mModuleId = 0;
};

// The engine's single store of parameters, with the change queue and the
// parameter update thread that delivers queued changes.
class CParameterManager : public IParameterEditor {
public:
    CParameterManager();
    ~CParameterManager() override;

    // IParameterEditor
    int SetParameterString(int id, const wchar_t* text, int index, bool force) override;
    int SetParameterValue(int id, float value, int index, bool force) override;
    int SetParameterStringAndWait(int id, const wchar_t* text, int index, bool force) override;
    int SetParameterValueAndWait(int id, float value, int index, bool force) override;
    int SetParameterStringVector(int id, const std::vector<std::wstring>& texts, int index) override;
    int SetParameterValueVector(int id, const std::vector<float>& values, int index) override;
    int SetParameterStringVectorAndWait(int id, const std::vector<std::wstring>& texts, int index) override;
    int SetParameterValueVectorAndWait(int id, const std::vector<float>& values, int index) override;
    int GetParameterValue(int id, float& value, int index) override;
    int GetParameterString(int id, const wchar_t*& text, int index) override;
    int GetParameterStringVector(int id, const std::vector<std::wstring>*& texts, int index) override;
    int GetParameterValueVector(int id, const std::vector<float>*& values, int index) override;
    int SetParameterValueVectorAndWait(int id, std::vector<float>&& values, int index) override;
    int GetParameterValues(int id, const float*& values, std::size_t& count, int index) override;
    int RegisterParameterCallback(int id, ParameterCallbackFunction callback, void* user) override;
    int UnregisterParameterCallback(int id, ParameterCallbackFunction callback) override;
    IInfoIterator<IParameterInfo*>* GetParameters(int mid) override;

    CParameter* GetParameter(int id);
    std::shared_ptr<CParameter> GetParameterShared(int id);

    int CreateStringParameter(int mid, const std::wstring& name, IParameterUpdate* observer, IParameter*& parameter);
    int CreateFloatParameter(int mid, const std::wstring& name, IParameterUpdate* observer, IParameter*& parameter);
    int CreateParameter(int mid, const std::wstring& name, float value, IParameterUpdate* observer,
                        IParameter*& parameter, int id, bool flag);
    int CreateParameter(int mid, const std::wstring& name, const std::wstring& value, IParameterUpdate* observer,
                        IParameter*& parameter, int id, bool flag);
    void CreateParameter(const std::wstring& name, float value, IParameterUpdate* observer, IParameter*& parameter,
                         int id, bool flag);
    void CreateParameter(const std::wstring& name, const std::wstring& value, IParameterUpdate* observer,
                         IParameter*& parameter, int id, bool flag);
    int GetSystemParameter(int mid, int id, IParameterUpdate* observer, IParameter*& parameter);
    int LoadParameter(int mid, int id, const std::wstring& name, const std::wstring& description,
                      const std::vector<std::wstring>& values);
    bool CheckForSavedParameter(int mid, int id, int index, std::wstring& value);
    int GenerateID(int mid, const std::wstring& name);
    bool IsParameterIdSaved(int id);
    bool IsParameterNameUnique(int mid, const std::wstring& name);

    int RemoveParameter(int id);
    int RemoveModuleParameters(int mid);
    int RemoveAllParameters();
    void ClearSavedParameters(int mid);
    void ClearAllSavedParameters();

    // Follows the module manager's module-added and module-removed events.
    void Init(CModuleManager* modules);
    void Close();
    void OnModuleAdded(IEventArgs* args);
    void OnModuleRemoved(IEventArgs* args);
    std::shared_ptr<ModuleGate> GetModuleGate(int mid);

    void PrintParameters();
    void PrintSavedParameters();

    void QueueChangedParameter(ChangedParameter&& change);
    // Waits until every queued change has been delivered, those that the
    // deliveries queue in turn included, or the time is up (false then). On
    // the update thread itself, which cannot wait for its own queue, it
    // returns false at once.
    bool WaitUntilDelivered(std::chrono::milliseconds limit);
    // How many times a queued change has woken the update thread.
    std::uint64_t WakeUpCount();
    // Stops and joins the update thread; queued changes are dropped.
    void StopUpdateThread();

    // Snapshot in ascending id order (for the iterator).
    std::vector<std::shared_ptr<CParameter>> Snapshot(int mid);

private:
    class OnModuleAddedHandler : public IEventHandler {
    public:
        int OnEvent(IEventArgs* args) override;
        CParameterManager* owner = nullptr;
    };
    class OnModuleRemovedHandler : public IEventHandler {
    public:
        int OnEvent(IEventArgs* args) override;
        CParameterManager* owner = nullptr;
    };

    static void* UpdateParameterFunc(void* self);
    void RunUpdateLoop();
    // Moves what the change carries into the item.
    void Deliver(ChangedParameter& change);
    bool HasPendingChange(int id, int index);

    enum class Kind { Value, String };
    std::shared_ptr<CParameter> Lookup(int id, const wchar_t* operation);
    std::shared_ptr<CParameter> LookupItem(int id, int index, const wchar_t* operation);
    int Create(int mid, std::wstring name, IParameterUpdate* observer, IParameter*& parameter, int id,
               const std::function<std::shared_ptr<CParameter>(int id, const std::wstring& name)>& make);
    int WaitAndDeliver(const std::shared_ptr<CParameter>& parameter, int index);

    CParameterIterator mParameterIterator;
    std::shared_mutex mTableMutex;  // parameters and saved parameters
    std::map<int, std::shared_ptr<CParameter>> mParameters;
    std::multimap<int, SavedParameter> mSavedParameters;

    std::mutex mGateMutex;
    std::map<int, std::shared_ptr<ModuleGate>> mModuleGates;
    CModuleManager* mModules = nullptr;

    std::mutex mQueueMutex;
    std::condition_variable mQueueCondition;
    std::deque<ChangedParameter> mChangedParameters;
    // Counted under mQueueMutex: equal when nothing waits or is being delivered.
    std::uint64_t mQueuedCount = 0;
    std::uint64_t mDeliveredCount = 0;
    // Under mQueueMutex as well. Queued changes that are not batched.
    std::size_t mUrgentCount = 0;
    // The update thread waits on mQueueCondition; with a deadline while it
    // holds batched changes back; a notify has reached it since it began.
    bool mWaiting = false;
    bool mHolding = false;
    bool mWoken = false;
    std::uint64_t mWakeUps = 0;
    // Someone waits for every queued change: none is held back.
    bool mHurry = false;
    std::condition_variable mDeliveredCondition;
    std::thread::id mUpdateThreadId;
    // Under mQueueMutex: the change the update thread has taken and is delivering.
    bool mDelivering = false;
    ChangedParameter mDelivered;
    bool mExitRequested = false;
    std::unique_ptr<IThread> mUpdateThread;

    OnModuleAddedHandler mModuleAddedHandler;
    OnModuleRemovedHandler mModuleRemovedHandler;
};

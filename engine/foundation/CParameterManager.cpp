/*
 * Keeps the table of parameters and carries changes to them from the setters to module observers
 * and callbacks. A plain setter checks id and index, queues a ChangedParameter and returns; one
 * update thread takes changes from the front, stores the new data in the CParameter and then calls
 * its handlers. The AndWait setters skip the queue and do both steps on the calling thread. Values
 * loaded for a module are kept aside until CreateParameter makes the matching parameter. The
 * table, the queue and the module gates have a lock each, and delivery holds none of the three
 * while handlers run.
 */
#include "CParameterManager.h"

#include "CModuleManager.h"
#include "KovaErrors.h"
#include "KovaLog.h"
#include "KovaThread.h"
#include "TextConversions.h"

#include <algorithm>
#include <cstdio>

using kova::error::parameters::duplicate_parameter_name;
using kova::error::parameters::invalid_parameter_id;
using kova::error::parameters::invalid_parameter_index;
using kova::error::parameters::invalid_parameter_name;

namespace {
constexpr int kFirstGeneratedId = 11;
// How long batched changes may wait for the next round of deliveries.
constexpr std::chrono::milliseconds kBatchInterval{4};
constexpr int kHighestSystemId = 99;
}  // namespace

// ---- iterator ---------------------------------------------------------------

int CParameterIterator::GetCount()
{
    // Counts a fresh snapshot, so the result can change between two calls when parameters are
    // created or removed in the meantime.
    return static_cast<int>(mManager->Snapshot(mModuleId).size());
}

// The position is checked against a snapshot taken in this call, not against an earlier GetCount,
// so a list that has shrunk gives null instead of an access past its end. The pointer returned
// does not keep the parameter alive.
IParameterInfo* CParameterIterator::GetCurrent()
{
    const auto listed = mManager->Snapshot(mModuleId);
    if (mPosition < 0 || mPosition >= static_cast<int>(listed.size()))
        return nullptr;
    return listed[static_cast<size_t>(mPosition)].get();
}

// ---- life cycle -------------------------------------------------------------

CParameterManager::CParameterManager() : mParameterIterator(this)
{
    // Started in the constructor body because the new thread takes the queue lock at once, and by
    // then the members are constructed.
    mUpdateThread.reset(kova::thread::CreateThread(&CParameterManager::UpdateParameterFunc, this));
}

CParameterManager::~CParameterManager()
{
    // The update thread looks parameters up in the table, so it has to be finished before the
    // table is emptied.
    StopUpdateThread();
    std::unique_lock<std::shared_mutex> lock(mTableMutex);
    mSavedParameters.clear();
    mParameters.clear();
}

// Ends the update thread and drops the changes still queued; a change already being delivered is
// finished first. A second call finds no thread and returns. It waits for the thread to end, so a
// handler running on that thread must not call it.
void CParameterManager::StopUpdateThread()
{
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        if (!mUpdateThread)
            return;
        // The flag is set under the queue lock so that the thread cannot test it, miss the change
        // and then go to sleep. The same flag makes QueueChangedParameter drop later changes.
        mExitRequested = true;
        mChangedParameters.clear();
    }
    mQueueCondition.notify_all();
    // Callers blocked in WaitUntilDelivered are released too; they see the exit flag and return
    // false.
    mDeliveredCondition.notify_all();
    // The queue lock is already released here, because the thread needs it to leave its wait and
    // see the flag.
    mUpdateThread->Wait();
    mUpdateThread.reset();
}

void* CParameterManager::UpdateParameterFunc(void* self)
{
    static_cast<CParameterManager*>(self)->RunUpdateLoop();
    return nullptr;
}

// The queue lock is held throughout except around Deliver, so handlers can queue further changes
// and other threads can add to the queue while they run.
void CParameterManager::RunUpdateLoop()
{
    kova::log::Trace(L"Starting parameter update thread.");
    std::unique_lock<std::mutex> lock(mQueueMutex);
    // Recorded by the thread itself, under the lock, so that WaitUntilDelivered can recognise a
    // call made from a handler.
    mUpdateThreadId = std::this_thread::get_id();
    // Batched changes that come faster than one per kBatchInterval are
    // delivered a round at a time: the thread then holds them back until a
    // deadline instead of being woken for each. A change of any other kind,
    // or a wait for delivery, goes out at once with the batch queued before.
    const auto never = std::chrono::steady_clock::now() - kBatchInterval;
    // Starts a full interval in the past, so the first batched change does not count as following
    // another closely and opens no hold.
    auto lastBatched = never;
    bool holding = false;
    auto until = never;
    for (;;) {
        if (mExitRequested)
            break;
        // A hold gives way as soon as a non-batched change is queued or somebody waits for
        // delivery. Changes still leave from the front, so batched ones queued earlier go out
        // before the urgent one.
        const bool held = holding && mUrgentCount == 0 && !mHurry;
        if (held || mChangedParameters.empty()) {
            mWaiting = true;
            // Cleared on going to sleep, which lets the next change that needs the thread ask for
            // one new wake-up.
            mWoken = false;
            mHolding = holding;
            if (holding) {
                // A false result means the deadline passed without a reason to hurry, and the hold
                // ends. The predicate leaves out a non-empty queue on purpose: waiting batched
                // changes are no reason to wake early.
                if (!mQueueCondition.wait_until(lock, until, [this] { return mExitRequested || mUrgentCount > 0 || mHurry; }))
                    holding = false;
            } else {
                mQueueCondition.wait(lock, [this] { return mExitRequested || !mChangedParameters.empty(); });
            }
            mWaiting = false;
            mHolding = false;
            // Back to the top after a wait, so that the exit flag, the hold and the queue are
            // looked at again before anything is taken out.
            continue;
        }
        ChangedParameter change = std::move(mChangedParameters.front());
        mChangedParameters.pop_front();
        if (!change.batched)
            --mUrgentCount;
        // Set before the lock is released: the change has left the queue but may not be stored
        // yet, and HasPendingChange must still find it. The copied id, index and apply flag are
        // what it compares.
        mDelivering = true;
        mDelivered.id = change.id;
        mDelivered.index = change.index;
        mDelivered.apply = change.apply;
        lock.unlock();
        // An exception from a handler is logged and goes no further. Otherwise it would leave the
        // thread function, and the counting below would be skipped, so waiting callers would not
        // see this change as done.
        try {
            Deliver(change);
        } catch (kova::error::IKovaException& e) {
            kova::log::Error(e.GetMessage());
        } catch (...) {
            kova::log::Error(L"An unknown error occurred while updating parameter " + std::to_wstring(change.id));
        }
        lock.lock();
        mDelivering = false;
        ++mDeliveredCount;
        // The request to hurry lasts until the queue has run empty, so it covers all the changes
        // ahead of the waiting caller and not just the next one.
        if (mChangedParameters.empty())
            mHurry = false;
        mDeliveredCondition.notify_all();
        if (change.batched) {
            const auto now = std::chrono::steady_clock::now();
            // With batched deliveries finished at 0 ms and 2 ms, the gap of 2 is below 4, so a
            // hold opens that lasts until 6 ms. With the second at 5 ms there is no hold.
            if (!holding && now - lastBatched < kBatchInterval) {
                holding = true;
                until = now + kBatchInterval;
            }
            lastBatched = now;
        }
    }
    lock.unlock();
    kova::log::Trace(L"Exiting parameter update thread");
}

// Runs on the update thread without the queue or table lock. The shared pointer keeps the
// parameter alive to the end even if it is removed from the table while its handlers run.
void CParameterManager::Deliver(ChangedParameter& change)
{
    std::shared_ptr<CParameter> parameter = GetParameterShared(change.id);
    // Reached, for example, when a parameter was removed after its change had been queued; the
    // change is then dropped with a log entry.
    if (!parameter) {
        kova::log::Error(L"Something really went wrong....could not find parameter " + std::to_wstring(change.id) +
                         L" while updating.");
        return;
    }
    // The new data is stored before any handler is called, so handlers that read the parameter
    // find the new value.
    if (change.apply) {
        if (parameter->GetType() == PARAMETER_TYPE_VALUE)
            parameter->SetParameterValueVectorFromQueue(std::move(change.values), change.index);
        else
            parameter->SetParameterStringVectorFromQueue(std::move(change.strings), change.index);
    }
    parameter->AddIndextoChangedQueue(change.index);
    // Takes the index mark off again when the scope is left, also when a handler throws; a mark
    // left behind would show later handlers on this thread the wrong item.
    struct Unmark {
        CParameter* parameter;
        ~Unmark() { parameter->RemoveIndexfromChangedQueue(); }
    } unmark{parameter.get()};
    // The two flags choose the receivers. A change with apply alone goes to observers; one with
    // notifyObservers goes to observers and then callbacks, whatever apply says; one with neither
    // goes to callbacks.
    if (change.apply || change.notifyObservers)
        parameter->UpdateParameter(true);
    if (change.notifyObservers || !change.apply)
        parameter->UpdateParameter(false);
}

// Tells whether a write to this item is queued or under way. Changes without apply are passed
// over, since they announce something and store nothing.
bool CParameterManager::HasPendingChange(int id, int index)
{
    const auto writes = [id, index](const ChangedParameter& change) {
        return change.apply && change.id == id && change.index == index;
    };
    std::lock_guard<std::mutex> lock(mQueueMutex);
    if (mDelivering && writes(mDelivered))
        return true;
    return std::any_of(mChangedParameters.begin(), mChangedParameters.end(), writes);
}

// Takes over the change and wakes the update thread if that is needed. After shutdown has begun
// the change is dropped without an error.
void CParameterManager::QueueChangedParameter(ChangedParameter&& change)
{
    bool wake;
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        if (mExitRequested)
            return;
        // Read before the move, so the counting and wake-up decision below do not depend on a
        // moved-from object.
        const bool batched = change.batched;
        mChangedParameters.push_back(std::move(change));
        ++mQueuedCount;
        if (!batched)
            ++mUrgentCount;
        // A held batch waits for its deadline; anything else wakes the
        // thread, once.
        wake = mWaiting && !mWoken && (!mHolding || !batched);
        mWoken = mWoken || wake;
        if (wake)
            ++mWakeUps;
    }
    // Notified after the lock is released, so the woken thread does not run straight into a lock
    // still held here.
    if (wake)
        mQueueCondition.notify_one();
}

std::uint64_t CParameterManager::WakeUpCount()
{
    std::lock_guard<std::mutex> lock(mQueueMutex);
    return mWakeUps;
}

// Blocks until the delivered count has caught up with the queued count. Both are read again at
// each check, so changes queued during the wait are waited for too. False means the limit passed,
// the manager is stopping, or the call came from the update thread, which would be waiting for
// itself.
bool CParameterManager::WaitUntilDelivered(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(mQueueMutex);
    if (mExitRequested || std::this_thread::get_id() == mUpdateThreadId)
        return false;
    if (mDeliveredCount != mQueuedCount) {
        // Ends a running hold, so the caller does not sit out the rest of the batch interval.
        mHurry = true;
        if (mWaiting && !mWoken) {
            mWoken = true;
            mQueueCondition.notify_one();
        }
    }
    return mDeliveredCondition.wait_for(lock, limit, [this] {
        return mExitRequested || mDeliveredCount == mQueuedCount;
    }) && !mExitRequested;
}

// ---- look-ups ---------------------------------------------------------------

std::shared_ptr<CParameter> CParameterManager::GetParameterShared(int id)
{
    std::shared_lock<std::shared_mutex> lock(mTableMutex);
    auto found = mParameters.find(id);
    return found != mParameters.end() ? found->second : nullptr;
}

// The returned pointer holds no reference: it is good for as long as something else, such as the
// table, keeps the parameter.
CParameter* CParameterManager::GetParameter(int id)
{
    return GetParameterShared(id).get();
}

// Throws for an unknown id instead of returning null, so callers use the result without a check.
// The operation text goes into the exception.
std::shared_ptr<CParameter> CParameterManager::Lookup(int id, const wchar_t* operation)
{
    auto parameter = GetParameterShared(id);
    if (!parameter)
        throw invalid_parameter_id(id, operation);
    return parameter;
}

// Checks the item as well as the id. Setters call it before queueing, so a bad id or index is
// thrown to their caller and does not first turn up on the update thread.
std::shared_ptr<CParameter> CParameterManager::LookupItem(int id, int index, const wchar_t* operation)
{
    auto parameter = Lookup(id, operation);
    if (!parameter->IsValidIndex(index))
        throw invalid_parameter_index(id, index);
    return parameter;
}

// Copies the shared pointers under the lock, so callers can walk the list without blocking the
// table and without parameters vanishing under them. A mid of -1 selects the parameters of all
// modules.
std::vector<std::shared_ptr<CParameter>> CParameterManager::Snapshot(int mid)
{
    std::vector<std::shared_ptr<CParameter>> listed;
    std::shared_lock<std::shared_mutex> lock(mTableMutex);
    for (const auto& entry : mParameters) {
        if (mid == -1 || entry.second->GetOwnerMID() == mid)
            listed.push_back(entry.second);
    }
    return listed;
}

IInfoIterator<IParameterInfo*>* CParameterManager::GetParameters(int mid)
{
    // There is one iterator object for all callers, so a new request also redirects the iterator
    // returned by the previous one.
    mParameterIterator.SetModuleId(mid);
    return &mParameterIterator;
}

// ---- editor setters ---------------------------------------------------------

int CParameterManager::SetParameterValue(int id, float value, int index, bool force)
{
    auto parameter = LookupItem(id, index, L"SetParameterValue");
    // The value held now is not the one the item ends with while a write of
    // it still waits or is being delivered: a change back to it must queue
    // too. Looked at first, so that no such write lands after the value is read.
    if (!force && !HasPendingChange(id, index) && parameter->GetParameterValue(index) == value)
        return 0;
    ChangedParameter change;
    change.id = id;
    change.index = index;
    change.apply = true;
    if (parameter->GetType() == PARAMETER_TYPE_VALUE) {
        change.values.push_back(value);
    } else {
        // A text parameter stores the number in "%f" form: 0.5 becomes "0.500000".
        change.strings.push_back(FormatFixed(value));
        kova::log::Warning(L"Paramter is being set by a value but persists as a string, ID=" + std::to_wstring(id) +
                           L", data=" + change.strings.back());
    }
    QueueChangedParameter(std::move(change));
    return 0;
}

// The unnamed force argument has no effect: the text is queued even when it equals the present
// one. A null text counts as empty.
int CParameterManager::SetParameterString(int id, const wchar_t* text, int index, bool)
{
    auto parameter = LookupItem(id, index, L"SetParameterString");
    const std::wstring given = text != nullptr ? text : L"";
    ChangedParameter change;
    change.id = id;
    change.index = index;
    change.apply = true;
    if (parameter->GetType() == PARAMETER_TYPE_VALUE) {
        // The leading number is what gets stored, so "12 dB" gives 12 and a text without a number
        // gives 0.
        change.values.push_back(TextToFloat(given));
        kova::log::Warning(L"Paramter is being set by a string but persists as a value, ID=" + std::to_wstring(id) +
                           L", data=" + given);
    } else {
        change.strings.push_back(given);
    }
    QueueChangedParameter(std::move(change));
    return 0;
}

int CParameterManager::SetParameterValueVector(int id, const std::vector<float>& values, int index)
{
    auto parameter = LookupItem(id, index, L"SetParameterString");
    if (parameter->GetType() != PARAMETER_TYPE_VALUE) {
        kova::log::Warning(L"Cannot convert string vector to a value vector.");
        return 1;
    }
    ChangedParameter change;
    change.id = id;
    change.index = index;
    change.apply = true;
    // The values are copied into the change, because the caller's vector may be gone before the
    // update thread gets to it.
    change.values = values;
    QueueChangedParameter(std::move(change));
    return 0;
}

int CParameterManager::SetParameterStringVector(int id, const std::vector<std::wstring>& texts, int index)
{
    auto parameter = LookupItem(id, index, L"SetParameterString");
    if (parameter->GetType() != PARAMETER_TYPE_STRING) {
        kova::log::Warning(L"Cannot convert value vector to a string vector.");
        return 1;
    }
    ChangedParameter change;
    change.id = id;
    change.index = index;
    change.apply = true;
    change.strings = texts;
    QueueChangedParameter(std::move(change));
    return 0;
}

// Calls the module observers on the calling thread, with the changed index marked for them as in
// Deliver, and returns the OR of their results. The caller must have stored the new value already.
int CParameterManager::WaitAndDeliver(const std::shared_ptr<CParameter>& parameter, int index)
{
    parameter->AddIndextoChangedQueue(index);
    struct Unmark {
        CParameter* parameter;
        ~Unmark() { parameter->RemoveIndexfromChangedQueue(); }
    } unmark{parameter.get()};
    return parameter->UpdateParameter(true);
}

// Stores and delivers before returning, without the queue. A result of 0 can mean that the value
// was already held and nobody was called, or that the observers returned 0.
int CParameterManager::SetParameterValueAndWait(int id, float value, int index, bool force)
{
    auto parameter = LookupItem(id, index, L"SetParameterValue");
    if (!force && parameter->ValueAt(index) == value)
        return 0;
    if (parameter->GetType() == PARAMETER_TYPE_VALUE)
        parameter->SetParameterValueFromQueue(value, index);
    else
        parameter->SetParameterStringFromQueue(FormatFixed(value), index);
    return WaitAndDeliver(parameter, index);
}

int CParameterManager::SetParameterStringAndWait(int id, const wchar_t* text, int index, bool)
{
    auto parameter = LookupItem(id, index, L"SetParameterString");
    const std::wstring given = text != nullptr ? text : L"";
    if (parameter->GetType() == PARAMETER_TYPE_VALUE)
        parameter->SetParameterValueFromQueue(TextToFloat(given), index);
    else
        parameter->SetParameterStringFromQueue(given, index);
    return WaitAndDeliver(parameter, index);
}

int CParameterManager::SetParameterValueVectorAndWait(int id, const std::vector<float>& values, int index)
{
    // The explicit temporary selects the overload that takes an rvalue; passing values itself
    // would call this same function again without end.
    return SetParameterValueVectorAndWait(id, std::vector<float>(values), index);
}

int CParameterManager::SetParameterValueVectorAndWait(int id, std::vector<float>&& values, int index)
{
    auto parameter = LookupItem(id, index, L"SetParameterString");
    if (parameter->GetType() != PARAMETER_TYPE_VALUE) {
        kova::log::Warning(L"Cannot convert string vector to a value vector.");
        return 1;
    }
    parameter->SetParameterValueVectorFromQueue(std::move(values), index);
    // Unlike the single-value setters, the vector setters drop the observers' result: 0 means
    // stored and delivered, 1 means the wrong parameter type.
    WaitAndDeliver(parameter, index);
    return 0;
}

int CParameterManager::SetParameterStringVectorAndWait(int id, const std::vector<std::wstring>& texts, int index)
{
    auto parameter = LookupItem(id, index, L"SetParameterString");
    if (parameter->GetType() != PARAMETER_TYPE_STRING) {
        kova::log::Warning(L"Cannot convert value vector to a string vector.");
        return 1;
    }
    parameter->SetParameterStringVectorFromQueue(std::vector<std::wstring>(texts), index);
    WaitAndDeliver(parameter, index);
    return 0;
}

// ---- editor getters and callbacks -------------------------------------------

int CParameterManager::GetParameterValue(int id, float& value, int index)
{
    value = LookupItem(id, index, L"GetParameterValue")->GetParameterValue(index);
    return 0;
}

int CParameterManager::GetParameterString(int id, const wchar_t*& text, int index)
{
    text = LookupItem(id, index, L"GetParameterString")->GetParameterString(index);
    return 0;
}

int CParameterManager::GetParameterStringVector(int id, const std::vector<std::wstring>*& texts, int index)
{
    texts = LookupItem(id, index, L"GetParameterString")->GetParameterStringVector(index);
    return 0;
}

int CParameterManager::GetParameterValueVector(int id, const std::vector<float>*& values, int index)
{
    values = LookupItem(id, index, L"GetParameterString")->GetParameterValueVector(index);
    return 0;
}

int CParameterManager::GetParameterValues(int id, const float*& values, std::size_t& count, int index)
{
    LookupItem(id, index, L"GetParameterValues")->ValuesInPlace(index, values, count);
    return 0;
}

int CParameterManager::RegisterParameterCallback(int id, ParameterCallbackFunction callback, void* user)
{
    Lookup(id, L"RegisterCallback")->Attach(callback, user);
    return 0;
}

int CParameterManager::UnregisterParameterCallback(int id, ParameterCallbackFunction callback)
{
    return Lookup(id, L"UnregisterCallback")->Detach(callback);
}

// ---- creation ---------------------------------------------------------------

int CParameterManager::GenerateID(int mid, const std::wstring& name)
{
    auto range = mSavedParameters.equal_range(mid);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.name == name)
            return it->second.id;
    }
    int id = kFirstGeneratedId;
    while (IsParameterIdSaved(id) || mParameters.count(id) != 0)
        ++id;
    return id;
}

bool CParameterManager::IsParameterIdSaved(int id)
{
    for (const auto& entry : mSavedParameters) {
        if (entry.second.id == id)
            return true;
    }
    return false;
}

bool CParameterManager::IsParameterNameUnique(int mid, const std::wstring& name)
{
    for (const auto& entry : mParameters) {
        if (entry.second->GetOwnerMID() == mid && name == entry.second->GetParameterName())
            return false;
    }
    return true;
}

int CParameterManager::Create(int mid, std::wstring name, IParameterUpdate* observer, IParameter*& parameter, int id,
                              const std::function<std::shared_ptr<CParameter>(int, const std::wstring&)>& make)
{
    parameter = nullptr;
    if (name.empty())
        throw invalid_parameter_name(mid, name);
    const size_t lineFeed = name.find(L'\n');
    if (lineFeed != std::wstring::npos) {
        kova::log::Info(L"Parameter name cannot contain newline characters.");
        name.erase(lineFeed);
        if (name.empty())
            throw invalid_parameter_name(mid, name);
    }
    std::shared_ptr<CParameter> created;
    {
        std::unique_lock<std::shared_mutex> lock(mTableMutex);
        if (!IsParameterNameUnique(mid, name))
            throw duplicate_parameter_name(mid, name);
        if (id == 0)
            id = GenerateID(mid, name);
        // An id already held would make a parameter nobody can find.
        if (mParameters.count(id) != 0)
            throw invalid_parameter_id(id, L"CreateParameter");
        created = make(id, name);
        created->Attach(mid, observer, true);
        mParameters[id] = created;
    }
    parameter = created.get();
    return 0;
}

int CParameterManager::CreateStringParameter(int mid, const std::wstring& name, IParameterUpdate* observer,
                                             IParameter*& parameter)
{
    return Create(mid, name, observer, parameter, 0, [&](int id, const std::wstring& finalName) {
        return std::make_shared<CParameter>(mid, id, finalName, this, PARAMETER_TYPE_STRING);
    });
}

int CParameterManager::CreateFloatParameter(int mid, const std::wstring& name, IParameterUpdate* observer,
                                            IParameter*& parameter)
{
    return Create(mid, name, observer, parameter, 0, [&](int id, const std::wstring& finalName) {
        return std::make_shared<CParameter>(mid, id, finalName, this, PARAMETER_TYPE_VALUE);
    });
}

int CParameterManager::CreateParameter(int mid, const std::wstring& name, float value, IParameterUpdate* observer,
                                       IParameter*& parameter, int id, bool)
{
    Create(mid, name, observer, parameter, id, [&](int newId, const std::wstring& finalName) {
        return std::make_shared<CParameter>(mid, newId, finalName, this, value);
    });
    const int newId = parameter->GetParameterID();
    std::wstring saved = FormatFixed(value);
    if (CheckForSavedParameter(mid, newId, 0, saved) && TextToFloat(saved) != value) {
        ChangedParameter change;
        change.id = newId;
        change.index = 0;
        change.apply = true;
        change.values.push_back(TextToFloat(saved));
        QueueChangedParameter(std::move(change));
    }
    return 0;
}

int CParameterManager::CreateParameter(int mid, const std::wstring& name, const std::wstring& value,
                                       IParameterUpdate* observer, IParameter*& parameter, int id, bool)
{
    Create(mid, name, observer, parameter, id, [&](int newId, const std::wstring& finalName) {
        return std::make_shared<CParameter>(mid, newId, finalName, this, value);
    });
    const int newId = parameter->GetParameterID();
    std::wstring saved = value;
    if (CheckForSavedParameter(mid, newId, 0, saved)) {
        ChangedParameter change;
        change.id = newId;
        change.index = 0;
        change.apply = true;
        change.strings.push_back(saved);
        QueueChangedParameter(std::move(change));
    }
    return 0;
}

void CParameterManager::CreateParameter(const std::wstring& name, float value, IParameterUpdate* observer,
                                        IParameter*& parameter, int id, bool flag)
{
    CreateParameter(0, name, value, observer, parameter, id, flag);
}

void CParameterManager::CreateParameter(const std::wstring& name, const std::wstring& value,
                                        IParameterUpdate* observer, IParameter*& parameter, int id, bool flag)
{
    CreateParameter(0, name, value, observer, parameter, id, flag);
}

int CParameterManager::GetSystemParameter(int mid, int id, IParameterUpdate* observer, IParameter*& parameter)
{
    parameter = nullptr;
    auto found = GetParameterShared(id);
    if (!found || id > kHighestSystemId)
        throw invalid_parameter_id(id, L"GetSystemParameter");
    found->Attach(mid, observer, true);
    parameter = found.get();
    return 0;
}

bool CParameterManager::CheckForSavedParameter(int mid, int id, int index, std::wstring& value)
{
    std::unique_lock<std::shared_mutex> lock(mTableMutex);
    auto range = mSavedParameters.equal_range(mid);
    for (auto it = range.first; it != range.second; ++it) {
        SavedParameter& saved = it->second;
        if (saved.id != id)
            continue;
        if (index < 0 || index >= static_cast<int>(saved.values.size()))
            return false;
        bool differs = saved.values[static_cast<size_t>(index)] != value;
        if (differs)
            value = saved.values[static_cast<size_t>(index)];
        if (--saved.remaining <= 0)
            mSavedParameters.erase(it);
        return differs;
    }
    return false;
}

int CParameterManager::LoadParameter(int mid, int id, const std::wstring& name, const std::wstring& description,
                                     const std::vector<std::wstring>& values)
{
    if (mid != 0) {
        std::unique_lock<std::shared_mutex> lock(mTableMutex);
        mSavedParameters.emplace(mid, SavedParameter{id, name, description, values, static_cast<int>(values.size())});
        return 0;
    }
    std::shared_ptr<CParameter> found;
    {
        std::shared_lock<std::shared_mutex> lock(mTableMutex);
        for (const auto& entry : mParameters) {
            if (entry.second->GetOwnerMID() == 0 && name == entry.second->GetParameterName()) {
                found = entry.second;
                break;
            }
        }
    }
    if (!found) {
        kova::log::Error(L"Parameter load failed because the parameter could not be found, " + name);
        return 1;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        if (found->GetType() == PARAMETER_TYPE_VALUE)
            SetParameterValue(id, TextToFloat(values[i]), static_cast<int>(i), false);
        else
            SetParameterString(id, values[i].c_str(), static_cast<int>(i), false);
    }
    return 0;
}

// ---- removal ----------------------------------------------------------------

int CParameterManager::RemoveParameter(int id)
{
    std::unique_lock<std::shared_mutex> lock(mTableMutex);
    if (mParameters.erase(id) == 0)
        throw invalid_parameter_id(id, L"RemoveParameter");
    return 0;
}

int CParameterManager::RemoveModuleParameters(int mid)
{
    std::unique_lock<std::shared_mutex> lock(mTableMutex);
    for (auto it = mParameters.begin(); it != mParameters.end();) {
        it->second->Detach(mid);
        if (it->second->GetOwnerMID() == mid)
            it = mParameters.erase(it);
        else
            ++it;
    }
    mSavedParameters.erase(mid);
    return 0;
}

int CParameterManager::RemoveAllParameters()
{
    std::unique_lock<std::shared_mutex> lock(mTableMutex);
    mParameters.clear();
    return 0;
}

void CParameterManager::ClearSavedParameters(int mid)
{
    std::unique_lock<std::shared_mutex> lock(mTableMutex);
    mSavedParameters.erase(mid);
}

void CParameterManager::ClearAllSavedParameters()
{
    std::unique_lock<std::shared_mutex> lock(mTableMutex);
    mSavedParameters.clear();
}

// ---- module events ----------------------------------------------------------

void CParameterManager::Init(CModuleManager* modules)
{
    mModules = modules;
    mModuleAddedHandler.owner = this;
    mModuleRemovedHandler.owner = this;
    modules->mModuleAdded.AddHandler(&mModuleAddedHandler);
    modules->mModuleRemoved.AddHandler(&mModuleRemovedHandler);
}

void CParameterManager::Close()
{
    if (mModules == nullptr)
        return;
    mModules->mModuleAdded.RemoveHandler(&mModuleAddedHandler);
    mModules->mModuleRemoved.RemoveHandler(&mModuleRemovedHandler);
    mModules = nullptr;
}

int CParameterManager::OnModuleAddedHandler::OnEvent(IEventArgs* args)
{
    owner->OnModuleAdded(args);
    return 0;
}

int CParameterManager::OnModuleRemovedHandler::OnEvent(IEventArgs* args)
{
    owner->OnModuleRemoved(args);
    return 0;
}

void CParameterManager::OnModuleAdded(IEventArgs* args)
{
    auto* moduleArgs = dynamic_cast<ModuleEventArgs*>(args);
    if (moduleArgs == nullptr || mModules == nullptr)
        return;
    CModuleProxy* proxy = mModules->GetModule(moduleArgs->mMid);
    if (proxy == nullptr || !proxy->GetGate())
        return;
    std::lock_guard<std::mutex> lock(mGateMutex);
    mModuleGates.emplace(moduleArgs->mMid, proxy->GetGate());
}

void CParameterManager::OnModuleRemoved(IEventArgs* args)
{
    auto* moduleArgs = dynamic_cast<ModuleEventArgs*>(args);
    if (moduleArgs == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(mGateMutex);
        mModuleGates.erase(moduleArgs->mMid);
    }
    // A removed module hears nothing more, from its own parameters or others.
    std::shared_lock<std::shared_mutex> lock(mTableMutex);
    for (auto& entry : mParameters)
        entry.second->Detach(moduleArgs->mMid);
}

std::shared_ptr<ModuleGate> CParameterManager::GetModuleGate(int mid)
{
    std::lock_guard<std::mutex> lock(mGateMutex);
    auto found = mModuleGates.find(mid);
    return found != mModuleGates.end() ? found->second : nullptr;
}

// ---- diagnostics ------------------------------------------------------------

void CParameterManager::PrintParameters()
{
    for (const auto& parameter : Snapshot(-1)) {
        std::printf("ParamID=%d\nParamName=%s\nItem Count=%d\n", parameter->GetParameterID(),
                    Utf16ToUtf8(parameter->GetParameterName(), -1).c_str(), parameter->GetParameterItemCount());
    }
}

void CParameterManager::PrintSavedParameters()
{
    std::printf("***** Saved Parameters *****\n");
    std::shared_lock<std::shared_mutex> lock(mTableMutex);
    for (const auto& entry : mSavedParameters) {
        std::printf("ParamID=%d\nParamName=%s\nItem Count=%d\n", entry.second.id,
                    Utf16ToUtf8(entry.second.name.c_str(), -1).c_str(), static_cast<int>(entry.second.values.size()));
    }
}

/*
 * Stores one parameter as a list of items, each holding numbers or texts, and converts between the
 * two when a caller uses the other type. mType decides which list counts. The public setters store
 * under mMutex and then queue a ChangedParameter with the manager, while the FromQueue methods
 * store and queue nothing. UpdateParameter later tells the callbacks or observers, and callbacks
 * get their index from a per-thread stack that must be filled first. Logging and calls into the
 * manager are made with mMutex released, so that they may come back to this parameter.
 */
#include "CParameter.h"

#include "CParameterManager.h"
#include "KovaErrors.h"
#include "KovaLog.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cwctype>

namespace {

// Widens byte by byte, which is enough for the ASCII that std::to_chars produces.
std::wstring ascii(const char* begin, const char* end)
{
    return std::wstring(begin, end);
}

// Texts and lists handed out by pointer are per-thread copies in a small
// ring, so a pointer stays valid for the next few calls on that thread and
// never points into an item that another thread is changing.
template <typename T>
const T* keepCopy(T value)
{
    // Each type T has its own ring, so lists do not push out texts. With 16 slots, the seventeenth
    // call for the same type on a thread overwrites the first result; a caller that needs a text
    // longer must copy it.
    thread_local std::array<T, 16> ring;
    thread_local size_t next = 0;
    T& slot = ring[next++ % ring.size()];
    slot = std::move(value);
    return &slot;
}

struct ChangedIndex {
    const CParameter* parameter;
    int index;
};
// One stack per thread serves all parameters, so an entry names its parameter. Nested changes push
// further entries, and the newest one for a parameter is its current index.
thread_local std::vector<ChangedIndex> tChangedIndexes;

// The first %d takes id, which is then overwritten with index, so a later %d prints the index: id
// 7 and index 2 turn "ID=%d, index=%d" into "ID=7, index=2".
std::wstring message(const wchar_t* format, int id, int index)
{
    std::wstring text;
    for (const wchar_t* p = format; *p; ++p) {
        if (p[0] == L'%' && p[1] == L'd') {
            text += std::to_wstring(id);
            id = index;
            ++p;
        } else {
            text += *p;
        }
    }
    return text;
}

std::wstring idData(const wchar_t* prefix, int id, const std::wstring& data)
{
    return prefix + std::to_wstring(id) + L", data=" + data;
}

}  // namespace

std::wstring FormatFixed(float value)
{
    // 64 bytes are enough: the largest float has 39 digits before the point, and sign, point and
    // six decimals bring it to 47. std::to_chars ignores the locale, so 0.5 is "0.500000"
    // everywhere.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, 6);
    return ascii(buffer, result.ptr);
}

std::wstring FormatGeneral(float value)
{
    char buffer[64];
    // Without a format, std::to_chars gives the shortest text that reads back as the same float,
    // so 0.5 becomes "0.5" and not "0.500000".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ascii(buffer, result.ptr);
}

// Reads the leading number and ignores what follows: " +1.5dB" gives 1.5 and "1,5" gives 1. Text
// without a number, or one out of a float's range such as "1e99", gives 0.
float TextToFloat(const std::wstring& text)
{
    size_t start = 0;
    // std::from_chars accepts neither leading white space nor a plus sign, so both are skipped
    // here.
    while (start < text.size() && std::iswspace(static_cast<wint_t>(text[start])))
        ++start;
    if (start < text.size() && text[start] == L'+')
        ++start;
    std::string number;
    for (size_t i = start; i < text.size() && number.size() < 64; ++i) {
        const wchar_t c = text[i];
        if ((c >= L'0' && c <= L'9') || c == L'.' || c == L'-' || c == L'+' || c == L'e' || c == L'E')
            number += static_cast<char>(c);
        else
            break;
    }
    float value = 0.0f;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    return result.ec == std::errc() ? value : 0.0f;
}

// A parameter starts with one empty item, so index 0 is valid from the beginning; the two
// constructors below fill that item without queueing a change.
CParameter::CParameter(int mid, int id, std::wstring name, CParameterManager* manager, PARAMETER_TYPE type)
    : mMid(mid), mId(id), mName(std::move(name)), mManager(manager), mItems(1), mType(type)
{
}

CParameter::CParameter(int mid, int id, std::wstring name, CParameterManager* manager, float value)
    : CParameter(mid, id, std::move(name), manager, PARAMETER_TYPE_VALUE)
{
    mItems[0].values.push_back(value);
}

CParameter::CParameter(int mid, int id, std::wstring name, CParameterManager* manager, std::wstring value)
    : CParameter(mid, id, std::move(name), manager, PARAMETER_TYPE_STRING)
{
    mItems[0].texts.push_back(std::move(value));
}

bool CParameter::IsValidIndex(int index)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return index >= 0 && index < static_cast<int>(mItems.size());
}

// The lock is released again before this returns, so the answer can be outdated by the time the
// caller locks. The list getters therefore test the upper bound once more under their own lock.
bool CParameter::CheckIndex(int index)
{
    if (IsValidIndex(index))
        return true;
    kova::log::Error(message(L"Invalid parameter index, parameter ID=%d, index=%d", mId, index));
    return false;
}

const wchar_t* CParameter::GetParameterDescription()
{
    std::lock_guard<std::mutex> lock(mMutex);
    // The copy is made while mMutex is held, so SetDescription cannot change the text halfway
    // through.
    return keepCopy(mDescription)->c_str();
}

void CParameter::SetDescription(const wchar_t* description)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Null clears the description, since a std::wstring may not be assigned a null pointer.
    mDescription = description != nullptr ? description : L"";
}

int CParameter::GetParameterItemCount()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return static_cast<int>(mItems.size());
}

// Unlike GetParameterValue this logs nothing: a bad index or an empty item reads as 0, and a text
// is parsed on each call.
float CParameter::ValueAt(int index)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (index < 0 || index >= static_cast<int>(mItems.size()))
        return 0.0f;
    const auto& item = mItems[static_cast<size_t>(index)];
    if (mType == PARAMETER_TYPE_VALUE)
        return item.values.empty() ? 0.0f : item.values[0];
    return item.texts.empty() ? 0.0f : TextToFloat(item.texts[0]);
}

std::wstring CParameter::StringAt(int index)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (index < 0 || index >= static_cast<int>(mItems.size()))
        return std::wstring();
    const auto& item = mItems[static_cast<size_t>(index)];
    if (mType == PARAMETER_TYPE_STRING)
        return item.texts.empty() ? std::wstring() : item.texts[0];
    // A number is rendered with six decimals, so 0.5 reads as "0.500000".
    return item.values.empty() ? std::wstring() : FormatFixed(item.values[0]);
}

// Hands out a pointer into the item itself, not a copy. The lock ends on return, so the caller
// must make sure that nobody replaces, takes or clears the list while it reads. On failure, and
// for an empty list, the outputs are null and 0.
bool CParameter::ValuesInPlace(int index, const float*& values, std::size_t& count)
{
    values = nullptr;
    count = 0;
    if (!CheckIndex(index) || mType != PARAMETER_TYPE_VALUE)
        return false;
    std::lock_guard<std::mutex> lock(mMutex);
    if (index >= static_cast<int>(mItems.size()))
        return false;
    const std::vector<float>& held = mItems[static_cast<size_t>(index)].values;
    if (held.empty())
        return false;
    values = held.data();
    count = held.size();
    return true;
}

float CParameter::GetParameterValue(int index)
{
    if (!CheckIndex(index))
        return 0.0f;
    // The mismatch is only reported; the text is still parsed and its number returned.
    if (mType == PARAMETER_TYPE_STRING)
        kova::log::Error(message(L"Getting a parameter as a value that persists as a KSTR, ID=%d, index=%d", mId, index));
    return ValueAt(index);
}

const wchar_t* CParameter::GetParameterString(int index)
{
    if (!CheckIndex(index))
        return keepCopy(std::wstring())->c_str();
    if (mType == PARAMETER_TYPE_VALUE) {
        kova::log::Error(message(L"Getting a parameter as a KSTR that persists as a value, ID=%d, index=%d", mId, index));
        std::lock_guard<std::mutex> lock(mMutex);
        auto& item = mItems[static_cast<size_t>(index)];
        if (item.values.empty())
            return keepCopy(std::wstring())->c_str();
        const std::wstring text = FormatFixed(item.values[0]);
        // The formatted text is also kept in the item beside the number. It does not become the
        // value, because a parameter of value type is read from values.
        if (item.texts.empty())
            item.texts.push_back(text);
        else
            item.texts[0] = text;
        return keepCopy(text)->c_str();
    }
    return keepCopy(StringAt(index))->c_str();
}

const std::vector<float>* CParameter::GetParameterValueVector(int index)
{
    if (!CheckIndex(index) || mType != PARAMETER_TYPE_VALUE)
        return nullptr;
    std::lock_guard<std::mutex> lock(mMutex);
    if (index >= static_cast<int>(mItems.size()))
        return nullptr;
    // The caller gets a ring copy, so an empty list comes back as a pointer to an empty vector,
    // while null means a bad index or the wrong type.
    return keepCopy(mItems[static_cast<size_t>(index)].values);
}

const std::vector<std::wstring>* CParameter::GetParameterStringVector(int index)
{
    if (!CheckIndex(index))
        return nullptr;
    if (mType != PARAMETER_TYPE_STRING) {
        kova::log::Error(message(L"Getting a parameter as a KSTR vector that persists as a value, ID=%d, index=%d", mId, index));
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    if (index >= static_cast<int>(mItems.size()))
        return nullptr;
    return keepCopy(mItems[static_cast<size_t>(index)].texts);
}

int CParameter::AddParameterItem()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mItems.emplace_back();
    // The constructor already made item 0, so the first item added gets index 1.
    return static_cast<int>(mItems.size()) - 1;
}

int CParameter::AddParameterItem(float value)
{
    int index;
    std::wstring text;
    {
        // The block ends the lock before ApplySavedValue, which calls the manager.
        std::lock_guard<std::mutex> lock(mMutex);
        PARAMETER_DATA item;
        if (mType == PARAMETER_TYPE_VALUE) {
            item.values.push_back(value);
        } else {
            text = FormatFixed(value);
            item.texts.push_back(text);
        }
        mItems.push_back(std::move(item));
        index = static_cast<int>(mItems.size()) - 1;
    }
    if (mType == PARAMETER_TYPE_STRING)
        kova::log::Warning(idData(L"Paramter item is being added by a value but the parameter persists as a KSTR, ID=", mId, text));
    // The number is passed both as text and as a float, so that a saved text can be compared by
    // value.
    ApplySavedValue(index, FormatFixed(value), value, true);
    return index;
}

int CParameter::AddParameterItem(const wchar_t* text)
{
    // Null is taken as an empty text, which a value parameter then stores as 0.
    const std::wstring given = text != nullptr ? text : L"";
    int index;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        PARAMETER_DATA item;
        if (mType == PARAMETER_TYPE_STRING)
            item.texts.push_back(given);
        else
            item.values.push_back(TextToFloat(given));
        mItems.push_back(std::move(item));
        index = static_cast<int>(mItems.size()) - 1;
    }
    if (mType == PARAMETER_TYPE_VALUE)
        kova::log::Warning(idData(L"Paramter item is being added by a KSTR but the parameter persists as a value, ID=", mId, given));
    ApplySavedValue(index, given, TextToFloat(given), false);
    return index;
}

// Looks for a saved value for an item that has just been added, and queues it as a change if there
// is one that differs.
void CParameter::ApplySavedValue(int index, const std::wstring& addedText, float addedValue, bool addedAsValue)
{
    // The variable goes in with the added text and is read back as the saved one when the manager
    // answers true.
    std::wstring saved = addedText;
    if (!mManager->CheckForSavedParameter(mMid, mId, index, saved))
        return;
    // The same number can be written differently: 0.5 is added as "0.500000" but may be saved as
    // "0.5". Both parse to 0.5, so no change is queued.
    if (addedAsValue && TextToFloat(saved) == addedValue)
        return;
    ChangedParameter change;
    change.id = mId;
    change.index = index;
    // The item still holds the added value at this point; the saved one travels in the change,
    // marked by this flag.
    change.apply = true;
    if (mType == PARAMETER_TYPE_VALUE) {
        change.values.push_back(TextToFloat(saved));
    } else {
        change.strings.push_back(saved);
        if (addedAsValue)
            kova::log::Warning(L"Paramter item is being set by a value but the parameter persists as a KSTR, ID=" +
                               std::to_wstring(mId) + L", index=" + std::to_wstring(index) + L", data=" + saved);
    }
    mManager->QueueChangedParameter(std::move(change));
}

void CParameter::ClearParameterItem(int index)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (index < 0 || index >= static_cast<int>(mItems.size()))
        throw kova::error::parameters::invalid_parameter_index(mId, index);
    // The item is emptied, not removed, so the indexes after it stay as they are. It then reads as
    // 0 or an empty text.
    mItems[static_cast<size_t>(index)] = PARAMETER_DATA();
}

void CParameter::RemoveParameterItem()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The last remaining item is never removed, which keeps index 0 valid.
        if (mItems.size() >= 2) {
            mItems.pop_back();
            return;
        }
    }
    kova::log::Error(L"Parameter doesn't have any items to remove, parameter ID=" + std::to_wstring(mId));
}

void CParameter::AddIndextoChangedQueue(int index)
{
    tChangedIndexes.push_back({this, index});
}

void CParameter::RemoveIndexfromChangedQueue()
{
    for (auto it = tChangedIndexes.rbegin(); it != tChangedIndexes.rend(); ++it) {
        if (it->parameter == this) {
            // std::next(it).base() is the forward iterator to the element that it refers to. Only
            // the newest entry of this parameter goes: with A3, B1, A5 on the stack, a call for A
            // drops A5 and makes 3 its index again.
            tChangedIndexes.erase(std::next(it).base());
            return;
        }
    }
}

int CParameter::GetChangedParameterIndex()
{
    for (auto it = tChangedIndexes.rbegin(); it != tChangedIndexes.rend(); ++it) {
        if (it->parameter == this)
            return it->index;
    }
    kova::log::Error(L"Parameter:GetChangedParameterIndex: Index queue is empty. MID=" + std::to_wstring(mMid) +
                     L", Parameter=" + std::to_wstring(mId));
    // Index 0 is the fallback, so a callback run without a pushed index is told about the first
    // item.
    return 0;
}

// Stores a number and queues the change. Setting the value already held does nothing unless force
// is given; NaN equals nothing, so it is queued each time.
void CParameter::SetParameterValue(float value, int index, bool notify, bool force)
{
    if (!CheckIndex(index))
        return;
    ChangedParameter change;
    change.id = mId;
    change.index = index;
    change.notifyObservers = notify;
    // A change may be batched only if the observers are not to be notified and batching is
    // switched on for this parameter.
    change.batched = !notify && mBatched.load(std::memory_order_relaxed);
    std::wstring warning;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        auto& item = mItems[static_cast<size_t>(index)];
        if (mType == PARAMETER_TYPE_VALUE) {
            if (!force && !item.values.empty() && item.values[0] == value)
                return;
            if (item.values.empty())
                item.values.push_back(value);
            else
                item.values[0] = value;
            change.values.push_back(value);
        } else {
            const std::wstring text = FormatGeneral(value);
            // Texts are compared as written: an item added as "0.500000" and now set to 0.5 gets
            // the text "0.5", which counts as a change.
            if (!force && !item.texts.empty() && item.texts[0] == text)
                return;
            if (item.texts.empty())
                item.texts.push_back(text);
            else
                item.texts[0] = text;
            change.strings.push_back(text);
            warning = idData(L"Paramter is set by a value but persists as a KSTR, ID=", mId, text);
        }
    }
    // The warning was only prepared under the lock and is logged here, after its release.
    if (!warning.empty())
        kova::log::Warning(warning);
    mManager->QueueChangedParameter(std::move(change));
}

void CParameter::SetParameterString(const wchar_t* text, int index, bool notify, bool force)
{
    if (!CheckIndex(index))
        return;
    const std::wstring given = text != nullptr ? text : L"";
    ChangedParameter change;
    change.id = mId;
    change.index = index;
    change.notifyObservers = notify;
    std::wstring warning;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        auto& item = mItems[static_cast<size_t>(index)];
        if (mType == PARAMETER_TYPE_STRING) {
            if (!force && !item.texts.empty() && item.texts[0] == given)
                return;
            if (item.texts.empty())
                item.texts.push_back(given);
            else
                item.texts[0] = given;
            change.strings.push_back(given);
        } else {
            // The comparison is made on the parsed number, so "1.0" set on an item that holds 1
            // returns early, without a warning.
            const float value = TextToFloat(given);
            if (!force && !item.values.empty() && item.values[0] == value)
                return;
            if (item.values.empty())
                item.values.push_back(value);
            else
                item.values[0] = value;
            change.values.push_back(value);
            warning = idData(L"Paramter is set by a KSTR but persists as a value, ID=", mId, given);
        }
    }
    if (!warning.empty())
        kova::log::Warning(warning);
    mManager->QueueChangedParameter(std::move(change));
}

void CParameter::SetParameterValueVector(const std::vector<float>* values, int index)
{
    // Copies the caller's list and passes the copy to the moving overload; null leaves the item as
    // it is.
    if (values != nullptr)
        SetParameterValueVector(std::vector<float>(*values), index);
}

void CParameter::SetParameterValueVector(std::vector<float>&& values, int index)
{
    if (!CheckIndex(index) || mType != PARAMETER_TYPE_VALUE)
        return;
    // The list is stored before the change is queued, so that a callback reading the item finds
    // the new one. Lists are not compared with the old content, so setting an equal list queues a
    // change too.
    SetParameterValueVectorFromQueue(std::move(values), index);
    // Callbacks hear which item changed and read it themselves: the change
    // carries no copy of the list.
    ChangedParameter change;
    change.id = mId;
    change.index = index;
    mManager->QueueChangedParameter(std::move(change));
}

void CParameter::TakeParameterValueVector(std::vector<float>& values, int index)
{
    std::vector<float> taken;
    if (CheckIndex(index) && mType == PARAMETER_TYPE_VALUE) {
        std::lock_guard<std::mutex> lock(mMutex);
        // The swap moves the list out without copying and leaves the item empty. No change is
        // queued for this.
        if (index < static_cast<int>(mItems.size()))
            taken.swap(mItems[static_cast<size_t>(index)].values);
    }
    // The caller's list is replaced in any case: after a bad index or on a string parameter it
    // ends up empty. Its former content is released outside the lock.
    values = std::move(taken);
}

void CParameter::SetParameterStringVector(const std::vector<std::wstring>* texts, int index)
{
    if (!CheckIndex(index) || mType != PARAMETER_TYPE_STRING || texts == nullptr)
        return;
    SetParameterStringVectorFromQueue(std::vector<std::wstring>(*texts), index);
    ChangedParameter change;
    change.id = mId;
    change.index = index;
    mManager->QueueChangedParameter(std::move(change));
}

// Stores without comparing, logging or queueing, so applying a queued change does not start
// another one. A bad index is dropped silently, since the item may have been removed in the
// meantime.
void CParameter::SetParameterValueFromQueue(float value, int index)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (index < 0 || index >= static_cast<int>(mItems.size()))
        return;
    auto& values = mItems[static_cast<size_t>(index)].values;
    if (values.empty())
        values.push_back(value);
    else
        values[0] = value;
}

void CParameter::SetParameterStringFromQueue(const std::wstring& text, int index)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (index < 0 || index >= static_cast<int>(mItems.size()))
        return;
    auto& texts = mItems[static_cast<size_t>(index)].texts;
    if (texts.empty())
        texts.push_back(text);
    else
        texts[0] = text;
}

void CParameter::SetParameterValueVectorFromQueue(std::vector<float>&& values, int index)
{
    // The list it replaces is released after the lock.
    std::vector<float> old;
    std::lock_guard<std::mutex> lock(mMutex);
    if (index >= 0 && index < static_cast<int>(mItems.size())) {
        old.swap(mItems[static_cast<size_t>(index)].values);
        mItems[static_cast<size_t>(index)].values = std::move(values);
    }
}

void CParameter::SetParameterStringVectorFromQueue(std::vector<std::wstring>&& texts, int index)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (index >= 0 && index < static_cast<int>(mItems.size()))
        mItems[static_cast<size_t>(index)].texts = std::move(texts);
}

void CParameter::Attach(int mid, IParameterUpdate* observer, bool)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // emplace keeps an existing entry, so a second observer for the same module id is ignored
    // until the first is detached.
    mObservers.emplace(mid, observer);
}

void CParameter::Detach(int mid)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mObservers.erase(mid);
}

void CParameter::Attach(ParameterCallbackFunction function, void* user)
{
    if (function == nullptr)
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& callback : mCallbacks) {
        // A function is registered once, whatever its user pointer; a second call keeps the first
        // pointer.
        if (callback.function == function)
            return;
    }
    mCallbacks.push_back({function, user});
}

// Returns 0 when the function was found and removed, 1 when it was not registered.
int CParameter::Detach(ParameterCallbackFunction function)
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto it = mCallbacks.begin(); it != mCallbacks.end(); ++it) {
        if (it->function == function) {
            mCallbacks.erase(it);
            return 0;
        }
    }
    return 1;
}

// Tells the callbacks when observers is false and the observers when it is true. The callback path
// needs AddIndextoChangedQueue to have been called on this thread beforehand.
int CParameter::UpdateParameter(bool observers)
{
    if (!observers) {
        std::vector<ParameterCallback> callbacks;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // The callbacks run from a copy with mMutex released, so one of them may read or set
            // this parameter or detach itself without a deadlock.
            callbacks = mCallbacks;
        }
        const int index = GetChangedParameterIndex();
        for (const auto& callback : callbacks)
            callback.function(mId, index, callback.user);
        return 0;
    }

    std::map<int, IParameterUpdate*> observersCopy;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        observersCopy = mObservers;
    }
    int result = 0;
    for (const auto& [mid, observer] : observersCopy) {
        if (observer == nullptr)
            continue;
        // Ids of 0 and below have no module gate: they are called directly and their result is not
        // counted.
        if (mid <= 0) {
            observer->UpdateParameter(mId);
            continue;
        }
        // A module that has been removed meanwhile has no gate, or a closed one.
        std::shared_ptr<ModuleGate> gate = mManager->GetModuleGate(mid);
        if (!gate)
            continue;
        // The gate stays locked during the call, so that the test of alive and the update form one
        // step against whoever closes the gate under the same mutex.
        gate->mutex->Lock();
        if (gate->alive) {
            // An exception is swallowed here so that the gate is unlocked and the remaining
            // observers are still told.
            try {
                // Results are combined bit by bit: observers returning 1 and 2 give 3, and 0 means
                // that none reported anything.
                result |= observer->UpdateParameter(mId);
            } catch (...) {
            }
        }
        gate->mutex->Unlock();
    }
    return result;
}

#pragma once

#include "IParameter.h"

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class CParameterManager;

struct ParameterCallback {
    ParameterCallbackFunction function;
    void* user;
};

// One parameter: an ordered list of items of floats or texts, its module
// observers and its callbacks. Its own lock guards the items and lists and is
// never held while a handler or callback runs.
class CParameter : public IParameter {
public:
    CParameter(int mid, int id, std::wstring name, CParameterManager* manager, PARAMETER_TYPE type);
    CParameter(int mid, int id, std::wstring name, CParameterManager* manager, float value);
    CParameter(int mid, int id, std::wstring name, CParameterManager* manager, std::wstring value);

    // IParameterInfo
    int GetParameterID() override { return mId; }
    const wchar_t* GetParameterName() override { return mName.c_str(); }
    const wchar_t* GetParameterDescription() override;
    const wchar_t* GetParameterString(int index) override;
    float GetParameterValue(int index) override;
    int GetParameterItemCount() override;

    // IParameter
    void SetDescription(const wchar_t* description) override;
    int AddParameterItem() override;
    int AddParameterItem(const wchar_t* text) override;
    int AddParameterItem(float value) override;
    void ClearParameterItem(int index) override;
    void RemoveParameterItem() override;
    int GetChangedParameterIndex() override;
    void SetParameterString(const wchar_t* text, int index, bool notify, bool force) override;
    void SetParameterValue(float value, int index, bool notify, bool force) override;
    void SetParameterStringVector(const std::vector<std::wstring>* texts, int index) override;
    void SetParameterValueVector(const std::vector<float>* values, int index) override;
    const std::vector<std::wstring>* GetParameterStringVector(int index) override;
    const std::vector<float>* GetParameterValueVector(int index) override;
    void SetParameterValueVector(std::vector<float>&& values, int index) override;
    void TakeParameterValueVector(std::vector<float>& values, int index) override;

    // Observers and callbacks.
    void Attach(int mid, IParameterUpdate* observer, bool flag);
    void Detach(int mid);
    void Attach(ParameterCallbackFunction function, void* user);
    int Detach(ParameterCallbackFunction function);
    // Delivers the change being made: to the module observers (true; returns
    // the OR of their results) or to the callbacks (false).
    int UpdateParameter(bool observers);

    // The changed item seen by handlers on this thread while they run.
    void AddIndextoChangedQueue(int index);
    void RemoveIndexfromChangedQueue();

    // Stored changes: write element 0 (created if missing) or the whole list.
    void SetParameterValueFromQueue(float value, int index);
    void SetParameterStringFromQueue(const std::wstring& text, int index);
    void SetParameterValueVectorFromQueue(std::vector<float>&& values, int index);
    void SetParameterStringVectorFromQueue(std::vector<std::wstring>&& texts, int index);

    PARAMETER_TYPE GetType() const { return mType; }
    // A value its owner publishes every block for callbacks (the play time):
    // changes set without notifying module observers may be delivered in
    // batches, each still to every callback, in order.
    void SetBatched(bool batched) { mBatched = batched; }
    int GetOwnerMID() const { return mMid; }
    bool IsValidIndex(int index);
    // Copies for the engine's own use.
    float ValueAt(int index);
    std::wstring StringAt(int index);
    // The item's own values (IParameterEditor::GetParameterValues); false
    // for an item that holds no values.
    bool ValuesInPlace(int index, const float*& values, std::size_t& count);

private:
    bool CheckIndex(int index);  // logs the index error when outside the items
    void ApplySavedValue(int index, const std::wstring& addedText, float addedValue, bool addedAsValue);

    const int mMid;
    const int mId;
    const std::wstring mName;
    std::wstring mDescription;
    std::map<int, IParameterUpdate*> mObservers;
    std::vector<ParameterCallback> mCallbacks;
    CParameterManager* const mManager;
    std::vector<PARAMETER_DATA> mItems;
    const PARAMETER_TYPE mType;
    std::atomic<bool> mBatched{false};
    std::mutex mMutex;
};

// Locale-free text for a float: "%f" gives six decimals, general notation
// gives the shortest form ("2048", "0.5").
std::wstring FormatFixed(float value);
std::wstring FormatGeneral(float value);
// The leading decimal number of a text, 0 when there is none.
float TextToFloat(const std::wstring& text);

#pragma once

#include <string>
#include <vector>

// Every item of a parameter holds float values (type 0) or texts (type 1).
enum PARAMETER_TYPE { PARAMETER_TYPE_VALUE = 0, PARAMETER_TYPE_STRING = 1 };

struct PARAMETER_DATA {
    std::vector<float> values;
    std::vector<std::wstring> texts;
};

// Called with (parameter id, changed item index, user data).
typedef void (*ParameterCallbackFunction)(int id, int index, void* user);

class IParameterInfo {
public:
    virtual ~IParameterInfo() = default;
    virtual int GetParameterID() = 0;
    virtual const wchar_t* GetParameterName() = 0;
    virtual const wchar_t* GetParameterDescription() = 0;
    // Texts and lists handed out are copies that stay valid on the calling
    // thread for the next several calls; copy what you keep.
    virtual const wchar_t* GetParameterString(int index) = 0;
    virtual float GetParameterValue(int index) = 0;
    virtual int GetParameterItemCount() = 0;
};

class IParameter : public IParameterInfo {
public:
    virtual void SetDescription(const wchar_t* description) = 0;
    virtual int AddParameterItem() = 0;
    virtual int AddParameterItem(const wchar_t* text) = 0;
    virtual int AddParameterItem(float value) = 0;
    virtual void ClearParameterItem(int index) = 0;
    virtual void RemoveParameterItem() = 0;
    // The item index of the change being delivered to the caller's handler.
    virtual int GetChangedParameterIndex() = 0;
    // notify: the module observers hear the change as well as the callbacks;
    // force: an unchanged value counts as a change.
    virtual void SetParameterString(const wchar_t* text, int index, bool notify, bool force) = 0;
    virtual void SetParameterValue(float value, int index, bool notify, bool force) = 0;
    virtual void SetParameterStringVector(const std::vector<std::wstring>* texts, int index) = 0;
    virtual void SetParameterValueVector(const std::vector<float>* values, int index) = 0;
    virtual const std::vector<std::wstring>* GetParameterStringVector(int index) = 0;
    virtual const std::vector<float>* GetParameterValueVector(int index) = 0;
    // A whole list changes hands without a copy: moved into the item (the
    // caller's vector is left empty; notified as the form above), or moved
    // out of it (the item is left empty).
    virtual void SetParameterValueVector(std::vector<float>&& values, int index) = 0;
    virtual void TakeParameterValueVector(std::vector<float>& values, int index) = 0;
};

// Implemented by every module: the parameter with this id has changed.
class IParameterUpdate {
public:
    virtual ~IParameterUpdate() = default;
    virtual int UpdateParameter(int id) = 0;
};

#pragma once

#include "IInfoIterator.h"
#include "IParameter.h"

#include <cstddef>
#include <string>
#include <vector>

// Reading and changing parameters by id from outside the modules. The plain
// setters queue the change for the parameter update thread; the AndWait
// setters run the module handlers on the caller's thread and return the
// bitwise OR of their results. Errors are kova::error exceptions.
class IParameterEditor {
public:
    virtual ~IParameterEditor() = default;
    virtual int SetParameterString(int id, const wchar_t* text, int index, bool force) = 0;
    virtual int SetParameterValue(int id, float value, int index, bool force) = 0;
    virtual int SetParameterStringAndWait(int id, const wchar_t* text, int index, bool force) = 0;
    virtual int SetParameterValueAndWait(int id, float value, int index, bool force) = 0;
    virtual int SetParameterStringVector(int id, const std::vector<std::wstring>& texts, int index) = 0;
    virtual int SetParameterValueVector(int id, const std::vector<float>& values, int index) = 0;
    virtual int SetParameterStringVectorAndWait(int id, const std::vector<std::wstring>& texts, int index) = 0;
    virtual int SetParameterValueVectorAndWait(int id, const std::vector<float>& values, int index) = 0;
    virtual int GetParameterValue(int id, float& value, int index) = 0;
    virtual int GetParameterString(int id, const wchar_t*& text, int index) = 0;
    virtual int GetParameterStringVector(int id, const std::vector<std::wstring>*& texts, int index) = 0;
    virtual int GetParameterValueVector(int id, const std::vector<float>*& values, int index) = 0;
    virtual int RegisterParameterCallback(int id, ParameterCallbackFunction callback, void* user) = 0;
    virtual int UnregisterParameterCallback(int id, ParameterCallbackFunction callback) = 0;
    // Module id -1 lists every parameter. One listing at a time.
    virtual IInfoIterator<IParameterInfo*>* GetParameters(int mid) = 0;
    // The list moved into the item (the caller's vector is left empty).
    virtual int SetParameterValueVectorAndWait(int id, std::vector<float>&& values, int index) = 0;
    // The item's own values, not a copy: valid until the item's list next
    // changes, so read only while nothing else changes that item. An item
    // without values gives none (null, 0).
    virtual int GetParameterValues(int id, const float*& values, std::size_t& count, int index) = 0;
};

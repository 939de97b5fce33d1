#pragma once

#include <vector>

class IParameter;

// The float items of one of the module's own parameters, mirrored so that the
// render thread reads them without taking the parameter's lock. The module
// writes through here; changes made elsewhere arrive through Refresh when the
// engine delivers them.
class ParameterItems {
public:
    void Bind(IParameter* parameter);
    IParameter* Parameter() const { return parameter; }
    bool Is(int id) const { return parameter != nullptr && id == parameterId; }

    int Count() const { return static_cast<int>(values.size()); }
    // 0.0 for an item the parameter does not have.
    float Get(int index) const;

    // Re-reads a delivered change; an item removed since then is skipped.
    void Refresh(int index);
    // Re-reads every item: the parameter may hold changes not yet delivered.
    void RefreshAll();
    // Stored and reported to the host's callbacks even when unchanged; the
    // module itself is not called back.
    void Set(float value, int index);
    // The engine may replace the value with a configured one; that arrives as
    // an ordinary change.
    void Append(float value);
    void RemoveLast();

private:
    IParameter* parameter = nullptr;
    int parameterId = 0;
    std::vector<float> values;
};

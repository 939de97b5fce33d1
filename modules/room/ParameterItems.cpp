/*
 * Keeps a local copy of a parameter's items beside the parameter itself. Bind fills the copy,
 * writes go to both sides, and the Refresh calls pull in outside changes, so indices match only
 * while items are added and removed here.
 */
#include "ParameterItems.h"

#include "IParameter.h"

void ParameterItems::Bind(IParameter* bound)
{
    parameter = bound;
    // Binding to null leaves no items, so Get yields 0.0 and writes do nothing.
    values.clear();
    if (parameter == nullptr)
        return;
    parameterId = parameter->GetParameterID();
    const int count = parameter->GetParameterItemCount();
    for (int index = 0; index < count; ++index)
        values.push_back(parameter->GetParameterValue(index));
}

float ParameterItems::Get(int index) const
{
    if (index < 0 || index >= Count())
        return 0.0f;
    return values[static_cast<std::size_t>(index)];
}

void ParameterItems::Refresh(int index)
{
    if (parameter == nullptr || index < 0 || index >= Count())
        return;
    values[static_cast<std::size_t>(index)] = parameter->GetParameterValue(index);
}

void ParameterItems::RefreshAll()
{
    for (int index = 0; index < Count(); ++index)
        Refresh(index);
}

void ParameterItems::Set(float value, int index)
{
    if (parameter == nullptr || index < 0 || index >= Count())
        return;
    // The copy is written directly because no callback will arrive to refresh it.
    values[static_cast<std::size_t>(index)] = value;
    parameter->SetParameterValue(value, index, false, true);
}

void ParameterItems::Append(float value)
{
    if (parameter == nullptr)
        return;
    parameter->AddParameterItem(value);
    values.push_back(value);
}

void ParameterItems::RemoveLast()
{
    // The engine keeps a parameter's last item.
    if (parameter == nullptr || values.size() < 2)
        return;
    parameter->RemoveParameterItem();
    values.pop_back();
}

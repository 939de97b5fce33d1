#pragma once

#include "IInfoIterator.h"
#include "IModuleInfo.h"

#include <string>

class IPortInfo;

// Builds the processing graph. Module and connection changes are refused
// while the transport is not stopped. Listings hand out the managers' own
// iterators: a second call re-aims the same object.
class IRenderGraphBuilder {
public:
    virtual ~IRenderGraphBuilder() = default;
    // 0 created; 5 refused (during playback) or an engine error; 31 otherwise.
    virtual int AddModule(int factoryId, const std::wstring& name) = 0;
    virtual void RemoveModule(int mid) = 0;
    virtual void RemoveAllModules() = 0;
    virtual void Connect(int outputPid, int inputPid) = 0;
    virtual void Disconnect(int outputPid, int inputPid) = 0;
    virtual int CreateRenderGroup(int priority) = 0;
    virtual void RemoveRenderGroup(int groupId) = 0;
    // Non-zero, with an error logged, when the group does not exist.
    virtual int AddToRenderGroup(int groupId, int mid) = 0;
    virtual void RemoveFromRenderGroup(int groupId, int mid) = 0;
    virtual IInfoIterator<IModuleFactoryInfo*>* GetModuleFactories() = 0;
    virtual IInfoIterator<IModuleInfo*>* GetModules() = 0;
    virtual IInfoIterator<IPortInfo*>* GetInputPorts(int mid) = 0;
    virtual IInfoIterator<IPortInfo*>* GetOutputPorts(int mid) = 0;
};

/*
 * Declares the graph editing interface. AddModule and AddToRenderGroup return 0 on success, while
 * the void calls report their failures at most through the log.
 */
#pragma once

#include "IRenderGraphBuilder.h"

// Builds the graph through the director's managers; holds no state.
class CGraphBuilder : public IRenderGraphBuilder {
public:
    int AddModule(int factoryId, const std::wstring& name) override;
    void RemoveModule(int mid) override;
    void RemoveAllModules() override;
    void Connect(int outputPid, int inputPid) override;
    void Disconnect(int outputPid, int inputPid) override;
    // The returned id is the handle the other render group calls expect.
    int CreateRenderGroup(int priority) override;
    void RemoveRenderGroup(int groupId) override;
    int AddToRenderGroup(int groupId, int mid) override;
    void RemoveFromRenderGroup(int groupId, int mid) override;
    IInfoIterator<IModuleFactoryInfo*>* GetModuleFactories() override;
    IInfoIterator<IModuleInfo*>* GetModules() override;
    IInfoIterator<IPortInfo*>* GetInputPorts(int mid) override;
    IInfoIterator<IPortInfo*>* GetOutputPorts(int mid) override;

private:
    // Static because it asks the director's transport and needs nothing from the builder.
    static bool DuringPlayback();
};

#pragma once

#include "IParameter.h"
#include "IThread.h"

#include <map>
#include <memory>
#include <vector>

class CRenderGroup;

enum RenderErrorType { RENDER_ERROR_INITIALIZE = 1, RENDER_ERROR_RUN = 2, RENDER_ERROR_EXIT = 3 };
enum RenderState { RENDER_STATE_STOPPED = 0, RENDER_STATE_RUNNING = 1, RENDER_STATE_PAUSED = 2 };

// Runs the render groups, one render thread per group while playing. Owns
// the engine's "RuntimeError" parameter.
class CRenderManager : public IParameterUpdate {
public:
    CRenderManager();
    ~CRenderManager() override;
    int UpdateParameter(int) override { return 0; }

    int CreateRenderGroup(int priority);
    void DeleteRenderGroup(int id);
    void DeleteAllRenderGroups();
    CRenderGroup* GetRenderGroup(int id);
    CRenderGroup* GetRenderGroupByIndex(int index);
    int GetRenderGroupCount() const { return static_cast<int>(mRenderGroups.size()); }
    // Removes the module from whichever group holds it.
    void RemoveModuleFromGroups(int mid);

    // 0 when rendering started; non-zero, with an error logged, when a group
    // could not start (nothing is left running then).
    int Start();
    void Stop();
    // A toggle. Pausing returns once no block is being rendered any more, so
    // nothing moves until the resume (a seek while paused stays where it was
    // put).
    void Pause();
    bool IsPaused();
    void RenderError(RenderErrorType type);

    static void* RenderThreadFunc(void* group);

    // Process-wide render state shared by every render thread.
    static int GetRenderState();
    static IMutex* mRenderStateMutex;
    static ICondition* mRenderStateCond;
    static int mRenderState;
    // Render threads inside a block; guarded by mRenderStateMutex.
    static int mBlocksRendering;

    IParameter* pIRuntimeError = nullptr;

private:
    std::map<int, std::shared_ptr<CRenderGroup>> mRenderGroups;
    std::vector<std::unique_ptr<IThread>> mRenderThreads;
};

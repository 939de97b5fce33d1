#pragma once

#include "IParameter.h"

// Runs the render groups; owns the engine's "RuntimeError" parameter.
class CRenderManager : public IParameterUpdate {
public:
    CRenderManager();
    int UpdateParameter(int) override { return 0; }

    IParameter* pIRuntimeError = nullptr;
};

#include "CRenderManager.h"

#include "CDirector.h"
#include "CParameterManager.h"
#include "CSystemParameters.h"

CRenderManager::CRenderManager()
{
    CDirector::GetInstance()->GetParameterManager()->CreateParameter(
        L"RuntimeError", 0.0f, this, pIRuntimeError, sonvia::parameters::kRuntimeError, true);
    pIRuntimeError->SetDescription(L"Signals a runtime error has occurred");
}

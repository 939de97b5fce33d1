#pragma once

#include "api/IInfo.h"
#include "api/IProgressCallback.h"

namespace Sonvia::API {

// The status channel as plug-ins see it: texts are NUL-terminated UTF-8.
// Messages, errors and questions reach the user through the status panel; the
// call returns once the user has answered.
class IStatusManager : public IBase {
public:
    SONVIA_INTERFACE(IID_IStatusManager, IBase)
    // 1 for yes, 0 otherwise (also when nobody can ask the user).
    virtual int AskQuestion(const char* text) = 0;
    virtual void ShowMessage(const char* text) = 0;
    virtual void ShowError(const char* text) = 0;
    // The text the user entered, empty when cancelled; valid until the next prompt.
    virtual const char* AskText(const char* prompt) = 0;
    // Pushes a status-line text; the answer is its index for ClearStatus.
    virtual int PushStatus(const char* text) = 0;
    virtual void ClearStatus(int index) = 0;
    // A job begins or ends; null stands for a sink that does nothing.
    virtual void BeginProgress(IProgressCallback* sink) = 0;
    virtual void EndProgress(IProgressCallback* sink) = 0;
    // Shows the record's first picture as the scene's status picture (mode 2);
    // other modes only write the picture file.
    virtual void ShowStatusImage(IInfo* info, int mode) = 0;
    virtual void ClearStatusImage(int mode) = 0;
};

}  // namespace Sonvia::API

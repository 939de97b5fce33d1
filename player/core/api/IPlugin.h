#pragma once

#include "api/IInfo.h"

namespace Sonvia::API {

// The record a plug-in fills with its description: an info record with one
// more number (whether it has settings) and one more text (its version).
class IPlugin : public IInfo {
public:
    SONVIA_INTERFACE(IID_IPlugin, IInfo)
    virtual int GetFurtherNumber() = 0;
    virtual void SetFurtherNumber(int value) = 0;
    virtual const char* GetFurtherText() = 0;
    virtual const char* SetFurtherText(const char* text) = 0;
};

}  // namespace Sonvia::API

#pragma once

#include "api/IInfo.h"

namespace Sonvia::API {

// A task's search: a number of scopes (fields), each searched with a UTF-8 text.
class ISearcheable : public IBase {
public:
    SONVIA_INTERFACE(IID_ISearcheable, IBase)
    // scope runs from 0 to GetFieldCount() - 1.
    virtual void Search(int scope, const char* text) = 0;
    // True when the scope searches while the user types, so an unchanged
    // query need not run again.
    virtual bool IsFieldActive(int scope) = 0;
    virtual int GetFieldCount() = 0;
    // Fills the record with the scope's name, description and pictures.
    virtual void GetFieldInfo(int scope, IInfo* info) = 0;
};

}  // namespace Sonvia::API

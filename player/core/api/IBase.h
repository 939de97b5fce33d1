#pragma once

#include "api/InterfaceIds.h"

namespace Sonvia::API {

// Root of every interface of the main program. Plug-ins are built against the
// order of the virtual operations below (and of each interface's own ones after
// them): append, never reorder.
//
// A class with several interfaces holds one IBase per interface. Each interface
// answers GetInterfaceId and QueryInterface for its own chain only (never for a
// sibling interface of the same object); classes inherit both and never redefine
// them. Another face of a service comes from ICore::GetService.
class IBase {
public:
    virtual int GetInterfaceId() { return IID_IBase; }
    // This very sub-object for the interface's own id or one of its bases'; null otherwise.
    // Not counted: nothing is released for it.
    virtual IBase* QueryInterface(int id) { return id == IID_IBase ? this : nullptr; }
    virtual ~IBase() {}
    // The caller is done with an object handed to it. Only objects handed out to
    // owners (MetaMap, MediaObject, WebClient) free themselves here.
    virtual int Release() { return 0; }
    // Kept slots: every concrete class answers 0 (SONVIA_RESERVED_SLOTS).
    virtual int Reserved1() = 0;
    virtual int Reserved2() = 0;
    virtual int Reserved3() = 0;
    virtual int Reserved4() = 0;
};

}  // namespace Sonvia::API

// The four kept slots of a concrete class, all answering 0. One use covers every
// interface the class carries.
#define SONVIA_RESERVED_SLOTS                \
    int Reserved1() override { return 0; }   \
    int Reserved2() override { return 0; }   \
    int Reserved3() override { return 0; }   \
    int Reserved4() override { return 0; }

// The id answers of an interface that extends BASE, written once in the
// interface itself: GetInterfaceId gives ID, QueryInterface answers ID and
// whatever BASE answers.
#define SONVIA_INTERFACE(ID, BASE)                                                  \
    int GetInterfaceId() override { return ID; }                                    \
    ::Sonvia::API::IBase* QueryInterface(int id) override                           \
    {                                                                               \
        return id == ID ? static_cast<::Sonvia::API::IBase*>(this) : BASE::QueryInterface(id); \
    }

#pragma once

#include "api/IBase.h"

#include <map>
#include <string>
#include <vector>

namespace Sonvia::Services {

// A named group of text commands ("ae", "ev", "qm", "pm") that web pages, the
// scene movie and "sns://" links reach through the command service
// (CommandManager::RegisterCommandGroup). Everything arriving here comes from
// outside the program: check it as any other outside input.
class ICommandGroup : public API::IBase {
public:
    SONVIA_INTERFACE(API::IID_ICommandGroup, API::IBase)
    // Set (to "1") only by the command service, never by a link's query: once
    // a package it opens by its extension is loaded (or could not be had), the
    // current entry plays when nothing does.
    static constexpr const wchar_t* PlayWhenIdleKey = L"sonvia:playWhenIdle";
    // Argument-array form (queued text commands, the scene movie): true when
    // the command was executed.
    virtual bool ExecuteCommand(const std::wstring& command, const std::vector<std::wstring>& arguments) = 0;
    // Parameter-map form ("sns://" links): the link's query parameters plus
    // "baseUrl"; the group may leave its answer under "returnValue".
    virtual bool ExecuteCommand(const std::wstring& command, std::map<std::wstring, std::wstring>& parameters) = 0;
};

}  // namespace Sonvia::Services

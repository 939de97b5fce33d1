#pragma once

#include <string>

namespace Sonvia::Services {

// The engine's log level for a "LogLevel" setting, letter case ignored:
// "trace" 1, "debug" 2, "info" 3, "warning" 4, "error" 5, "fatal" 6, anything
// else (also "off" and "") 7, which logs nothing.
int EngineLogLevel(const std::wstring& name);

}  // namespace Sonvia::Services

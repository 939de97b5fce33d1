#pragma once

#include <string>

// Engine messages go to logger 0, module messages to the module's logger
// (module warnings and errors to logger 0 too); errors and fatal messages
// also become the engine's last-error text.
namespace kova {
namespace log {

void Trace(std::wstring text);
void Debug(std::wstring text);
void Info(std::wstring text);
void Warning(std::wstring text);
void Error(std::wstring text);
void Fatal(std::wstring text);

void ModuleTrace(int mid, std::wstring text);
void ModuleDebug(int mid, std::wstring text);
void ModuleInfo(int mid, std::wstring text);
void ModuleWarning(int mid, std::wstring text);
void ModuleError(int mid, std::wstring text);
void ModuleFatal(int mid, std::wstring text);

// True when a message at `level` would reach any sink of logger `id`, so
// callers can skip formatting it.
bool Passes(int id, int level);

}  // namespace log
}  // namespace kova

/*
 * Passes log lines to the log manager with a level from 1 for Trace to 6 for Fatal. Calls without
 * a module use id 0; module calls use the module's id and, from Warning upwards, write the line
 * again under id 0. Errors and fatals also become the error manager's last error text.
 */
#include "KovaLog.h"

#include "CErrorManager.h"
#include "CLogManager.h"

namespace kova {
namespace log {
namespace {

void write(int id, int level, const std::wstring& text)
{
    CLogManager::Instance()->Write(id, level, text);
}

void setLastError(const std::wstring& text)
{
    CErrorManager::Instance()->SetLastErrorText(text);
}

}  // namespace

void Trace(std::wstring text) { write(0, 1, text); }
void Debug(std::wstring text) { write(0, 2, text); }
void Info(std::wstring text) { write(0, 3, text); }
void Warning(std::wstring text) { write(0, 4, text); }

void Error(std::wstring text)
{
    write(0, 5, text);
    // Does not depend on Passes, so the last error text is set whatever the log level.
    setLastError(text);
}

void Fatal(std::wstring text)
{
    write(0, 6, text);
    setLastError(text);
}

void ModuleTrace(int mid, std::wstring text) { write(mid, 1, text); }
void ModuleDebug(int mid, std::wstring text) { write(mid, 2, text); }
void ModuleInfo(int mid, std::wstring text) { write(mid, 3, text); }

void ModuleWarning(int mid, std::wstring text)
{
    write(mid, 4, text);
    write(0, 4, text);
}

void ModuleError(int mid, std::wstring text)
{
    write(mid, 5, text);
    write(0, 5, text);
    setLastError(text);
}

void ModuleFatal(int mid, std::wstring text)
{
    write(mid, 6, text);
    write(0, 6, text);
    setLastError(text);
}

// Writes nothing; a caller can ask first and spare itself building the text.
bool Passes(int id, int level)
{
    return CLogManager::Instance()->Passes(id, level);
}

}  // namespace log
}  // namespace kova

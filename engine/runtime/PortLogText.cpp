/*
 * Wraps the va_list form of FormatText so that callers can pass arguments directly.
 */
#include "PortLogText.h"

#include "FormatText.h"

#include <cstdarg>

std::wstring PortLogText(const wchar_t* format, ...)
{
    std::wstring text;
    va_list arguments;
    va_start(arguments, format);
    FormatText(arguments, format, text);
    va_end(arguments);
    return text;
}

#pragma once

#include "KovaExport.h"

#include <cstdarg>
#include <string>

// Appends the format with its directives replaced by the arguments: %d, %x
// (decimal, too), %f (six decimals), %s (wide string), %c, %%; any other
// character after % is written between two "<error>" marks. No widths or
// flags. Numbers never depend on the process locale.
KOVA_EXPORT void FormatText(va_list arguments, const wchar_t* format, std::wstring& output);

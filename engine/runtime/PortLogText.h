#pragma once

#include <string>

// printf-like text for log lines and messages: %d, %s (wide string), %%.
std::wstring PortLogText(const wchar_t* format, ...);

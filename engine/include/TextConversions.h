#pragma once

#include "KovaExport.h"

#include <string>

// Length -1: up to the terminating NUL. toNarrowString and toWideString use
// plain ASCII (narrow output stops before the first non-ASCII character);
// Utf16ToUtf8 and Utf8ToUtf16 use UTF-8 (the wide side is UTF-32 here).
KOVA_EXPORT std::string toNarrowString(const wchar_t* text, int length);
KOVA_EXPORT std::string Utf16ToUtf8(const wchar_t* text, int length);
KOVA_EXPORT std::wstring toWideString(const char* text, int length);
KOVA_EXPORT std::wstring Utf8ToUtf16(const char* text, int length);

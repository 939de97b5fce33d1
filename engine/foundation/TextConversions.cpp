/*
 * Converts between wide and narrow text, in the ANSI code page or in UTF-8. Each function calls
 * the helper twice: first with a null buffer to measure, then to fill a string of exactly that
 * size. Text that measures as nothing gives an empty string.
 */
#include "TextConversions.h"

#include "TextConversion.h"

// The helpers' results: narrow sizes count a terminator when anything was
// converted; wide sizes count characters only.
std::string toNarrowString(const wchar_t* text, int length)
{
    const int size = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr) - 1;
    // Nothing converted measures 0, which the subtraction above turns into -1, so the test must
    // come before the cast to size_t.
    if (size <= 0)
        return std::string();
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, length, result.data(), size, nullptr, nullptr);
    return result;
}

std::string Utf16ToUtf8(const wchar_t* text, int length)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr) - 1;
    if (size <= 0)
        return std::string();
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), size, nullptr, nullptr);
    return result;
}

std::wstring toWideString(const char* text, int length)
{
    const int size = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    if (size <= 0)
        return std::wstring();
    std::wstring result(static_cast<size_t>(size), L'\0');
    // The capacity is passed in bytes: 3 characters give 12 where wchar_t takes 4 bytes.
    MultiByteToWideChar(CP_ACP, 0, text, length, result.data(), size * static_cast<int>(sizeof(wchar_t)));
    return result;
}

std::wstring Utf8ToUtf16(const char* text, int length)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, length, nullptr, 0);
    if (size <= 0)
        return std::wstring();
    std::wstring result(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, length, result.data(), size * static_cast<int>(sizeof(wchar_t)));
    return result;
}

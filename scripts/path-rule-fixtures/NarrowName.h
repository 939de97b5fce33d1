/*
 * Hands wide text to the UTF-8 helper on behalf of includers.
 */
#pragma once

#include "helpers/Utf8Text.h"

#include <string>

inline std::string NarrowName(const std::wstring& text)
{
    return Helpers::ToUtf8(text);
}

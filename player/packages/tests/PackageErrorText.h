#pragma once

#include <functional>
#include <string>

// The message of the program's Exception that `action` throws; "(none)" when
// it throws nothing. Other exceptions pass through.
std::wstring PackageErrorText(const std::function<void()>& action);

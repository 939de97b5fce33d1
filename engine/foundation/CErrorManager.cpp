/*
 * Keeps one error text for the whole process in a singleton made on first use; gInstanceMutex
 * guards the pointer and mMutex the text.
 */
#include "CErrorManager.h"

#include <atomic>

CErrorManager* CErrorManager::mpInstance = nullptr;

namespace {
std::mutex gInstanceMutex;
}

CErrorManager* CErrorManager::Instance()
{
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    if (mpInstance == nullptr)
        mpInstance = new CErrorManager();
    return mpInstance;
}

void CErrorManager::DestroyInstance()
{
    // Pointers taken from Instance() earlier dangle after this, and a later Instance() call starts
    // again with an empty text.
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    delete mpInstance;
    mpInstance = nullptr;
}

void CErrorManager::SetLastErrorText(const std::wstring& text)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mLastError = text;
}

std::wstring CErrorManager::GetLastErrorText()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mLastError;
}

const wchar_t* CErrorManager::GetLastErrorCopy()
{
    thread_local std::wstring copy;
    copy = GetLastErrorText();
    return copy.c_str();
}

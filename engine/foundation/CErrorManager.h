#pragma once

#include <mutex>
#include <string>

// Holds the engine's last-error text. Any thread may replace it; readers get
// a copy, so a text is never read while another thread replaces it.
class CErrorManager {
public:
    static CErrorManager* Instance();
    // Deletes the singleton; the text is gone.
    static void DestroyInstance();

    void SetLastErrorText(const std::wstring& text);
    std::wstring GetLastErrorText();
    // A per-thread copy, valid on the calling thread until its next call.
    const wchar_t* GetLastErrorCopy();

    static CErrorManager* mpInstance;

private:
    CErrorManager() = default;
    std::mutex mMutex;
    std::wstring mLastError;
};

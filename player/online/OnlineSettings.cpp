/*
 * Answers each setting from the installed lookup first and from a built-in default when the lookup
 * is missing or gives an empty text. The lookup is shared between threads behind a mutex that is
 * held only while the pointer is copied or replaced.
 */
#include "OnlineSettings.h"

#include <climits>
#include <memory>
#include <mutex>

namespace Sonvia::Net {
namespace {

std::mutex& LookupLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<OnlineSettings::Lookup>& InstalledLookup()
{
    static std::shared_ptr<OnlineSettings::Lookup> lookup;
    return lookup;
}

// Keys without a default give "".
std::wstring BuiltInDefault(const std::wstring& key)
{
    if (key == OnlineSettings::TotalTimeout)
        return L"60";
    if (key == OnlineSettings::ConnectionTimeout)
        return L"20";
    if (key == OnlineSettings::ServiceHost)
        return L"www.sonvia.example";
    if (key == OnlineSettings::ServiceDomain)
        return L"sonvia.example";
    return std::wstring();
}

}  // namespace

const wchar_t* const OnlineSettings::TotalTimeout = L"TotalTimeout";
const wchar_t* const OnlineSettings::ConnectionTimeout = L"ConnectionTimeout";
const wchar_t* const OnlineSettings::HomeUrl = L"HomeUrl";
const wchar_t* const OnlineSettings::EventUrl = L"EventUrl";
const wchar_t* const OnlineSettings::UploadUrl = L"UploadUrl";
const wchar_t* const OnlineSettings::PlaylistUploadUrl = L"PlaylistUploadUrl";
const wchar_t* const OnlineSettings::EventInterval = L"EventInterval";
const wchar_t* const OnlineSettings::ServiceHost = L"ServiceHost";
const wchar_t* const OnlineSettings::ServiceDomain = L"ServiceDomain";

void OnlineSettings::SetLookup(Lookup lookup)
{
    // An empty function becomes a null pointer, which Get treats as no lookup.
    auto installed = lookup ? std::make_shared<Lookup>(std::move(lookup)) : nullptr;
    std::lock_guard<std::mutex> guard(LookupLock());
    InstalledLookup() = std::move(installed);
}

std::wstring OnlineSettings::Get(const std::wstring& key)
{
    // This copy keeps the lookup alive if SetLookup replaces it meanwhile, and lets it run without
    // the lock, so it may itself call Get.
    std::shared_ptr<Lookup> lookup;
    {
        std::lock_guard<std::mutex> guard(LookupLock());
        lookup = InstalledLookup();
    }
    std::wstring value = lookup ? (*lookup)(key) : std::wstring();
    return value.empty() ? BuiltInDefault(key) : value;
}

int OnlineSettings::LeadingNumber(const std::wstring& text)
{
    long long value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            break;
        value = value * 10 + (c - L'0');
        // Checked after each digit, so the next multiplication cannot overflow: "3000000000" stops
        // at INT_MAX, "60s" gives 60 and "-5" gives 0.
        if (value > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(value);
}

}  // namespace Sonvia::Net

/*
 * Judges file names by their text alone, without looking at the disk; both extension tests compare
 * the same lower-cased last four characters, so they agree on letter case.
 */
#include "SafeFileName.h"

#include <cwctype>

namespace Sonvia::Net {

bool IsSafeFileName(const std::wstring& name)
{
    if (name.empty() || name.find(L"..") != std::wstring::npos)
        return false;
    for (wchar_t c : name) {
        if (c == L'/' || c == L'\\' || c < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

namespace {

std::wstring LowerExtension(const std::wstring& name)
{
    // A name under four characters cannot hold a dot and three letters; "Tune.SNS" gives ".sns"
    // here.
    std::wstring extension = name.size() < 4 ? std::wstring() : name.substr(name.size() - 4);
    for (wchar_t& c : extension)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return extension;
}

}  // namespace

bool HasPackageExtension(const std::wstring& name)
{
    const std::wstring extension = LowerExtension(name);
    return extension == L".sns" || extension == L".sna";
}

bool HasEchoverseExtension(const std::wstring& name)
{
    return LowerExtension(name) == L".sns";
}

}  // namespace Sonvia::Net

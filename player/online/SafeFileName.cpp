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

bool HasPackageExtension(const std::wstring& name)
{
    if (name.size() < 4)
        return false;
    std::wstring extension = name.substr(name.size() - 4);
    for (wchar_t& c : extension)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return extension == L".sns" || extension == L".sna";
}

}  // namespace Sonvia::Net

#include "LocalPageAddress.h"

#include "AddressRule.h"

#include "helpers/Utf8Text.h"

namespace Sonvia::Web {
namespace {

std::wstring Lowered(std::wstring text)
{
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return text;
}

std::wstring FileAddress(const std::wstring& path)
{
    return Helpers::FromUtf8(AddressRule::FileUrl(Helpers::ToUtf8(path)));
}

}  // namespace

bool LocalPageAddress::Is(const std::wstring& url, const std::wstring& pagePath)
{
    return SameText(url, pagePath) || SameText(url, FileAddress(pagePath));
}

bool LocalPageAddress::Contains(const std::wstring& url, const std::wstring& pagePath)
{
    if (pagePath.empty())
        return false;
    const std::wstring lowered = Lowered(url);
    return lowered.find(Lowered(pagePath)) != std::wstring::npos ||
           lowered.find(Lowered(FileAddress(pagePath))) != std::wstring::npos;
}

bool LocalPageAddress::SameText(const std::wstring& a, const std::wstring& b)
{
    return !a.empty() && Lowered(a) == Lowered(b);
}

}  // namespace Sonvia::Web

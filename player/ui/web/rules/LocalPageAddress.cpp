#include "LocalPageAddress.h"

#include "AddressRule.h"
#include "FileSystemPath.h"

#include "helpers/AsciiCase.h"
#include "helpers/Utf8Text.h"

#include <filesystem>
#include <vector>

namespace Sonvia::Web {
namespace {

std::wstring FileAddress(const std::wstring& path)
{
    return Helpers::FromUtf8(AddressRule::FileUrl(sonvia::PathBytes(path)));
}

// The forms a web view may name the page by: the path as given and its file
// address, and both with "." and ".." folders resolved, as WebKit reports a
// page loaded from ".../bin/../share/...".
std::vector<std::wstring> Forms(const std::wstring& pagePath)
{
    const std::wstring resolved = sonvia::FromPath(sonvia::ToPath(pagePath).lexically_normal());
    std::vector<std::wstring> forms = {pagePath, FileAddress(pagePath)};
    if (resolved != pagePath) {
        forms.push_back(resolved);
        forms.push_back(FileAddress(resolved));
    }
    return forms;
}

}  // namespace

bool LocalPageAddress::Is(const std::wstring& url, const std::wstring& pagePath)
{
    if (pagePath.empty())
        return false;
    for (const std::wstring& form : Forms(pagePath)) {
        if (SameText(url, form))
            return true;
    }
    return false;
}

bool LocalPageAddress::Contains(const std::wstring& url, const std::wstring& pagePath)
{
    if (pagePath.empty())
        return false;
    const std::wstring lowered = Helpers::AsciiLowered(url);
    for (const std::wstring& form : Forms(pagePath)) {
        if (lowered.find(Helpers::AsciiLowered(form)) != std::wstring::npos)
            return true;
    }
    return false;
}

bool LocalPageAddress::SameText(const std::wstring& a, const std::wstring& b)
{
    return !a.empty() && Helpers::AsciiLowered(a) == Helpers::AsciiLowered(b);
}

}  // namespace Sonvia::Web

#include "helpers/Version.h"

#include <climits>
#include <vector>

namespace Sonvia {
namespace {

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

// Leading blanks, an optional sign, then digits up to the first other
// character; no digits gives 0. Clamped to the int range. Independent of the
// locale.
int ReadLeadingInteger(const std::wstring& piece)
{
    size_t at = 0;
    while (at < piece.size() && IsBlank(piece[at]))
        ++at;
    bool negative = false;
    if (at < piece.size() && (piece[at] == L'+' || piece[at] == L'-')) {
        negative = piece[at] == L'-';
        ++at;
    }
    long long value = 0;
    for (; at < piece.size() && piece[at] >= L'0' && piece[at] <= L'9'; ++at) {
        value = value * 10 + (piece[at] - L'0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(value);
}

}  // namespace

Version::Version(int majorPart, int minorPart, int buildPart, int revisionPart)
    : Major(majorPart), Minor(minorPart), Build(buildPart), Revision(revisionPart)
{
}

Version::Version(const std::wstring& text)
{
    Parse(text);
}

void Version::Parse(const std::wstring& text)
{
    *this = Version();
    std::vector<std::wstring> pieces;
    size_t start = 0;
    while (start < text.size()) {
        const size_t dot = text.find(L'.', start);
        if (dot == std::wstring::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
    int* const parts[] = {&Major, &Minor, &Build, &Revision};
    for (size_t i = 0; i < pieces.size() && i < 4; ++i) {
        if (pieces[i].empty())
            break;
        *parts[i] = ReadLeadingInteger(pieces[i]);
    }
}

std::wstring Version::ToString() const
{
    std::wstring text = std::to_wstring(Major) + L"." + std::to_wstring(Minor);
    if (Build >= 0)
        text += L"." + std::to_wstring(Build) + L"." + std::to_wstring(Revision);
    return text;
}

bool Version::IsCoveredBy(const Version& other, bool checkMinor, bool checkBuild) const
{
    return Major <= other.Major && (!checkMinor || Minor <= other.Minor) && (!checkBuild || Build <= other.Build);
}

bool Version::IsNewerThan(const Version& other) const
{
    if (Major != other.Major)
        return Major > other.Major;
    if (Minor != other.Minor)
        return Minor > other.Minor;
    return Build > other.Build;
}

bool Version::operator==(const Version& other) const
{
    return Major == other.Major && Minor == other.Minor && Build == other.Build && Revision == other.Revision;
}

}  // namespace Sonvia

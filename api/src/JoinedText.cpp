/*
 * Sizes and writes a joined text in two passes, so the caller can allocate the buffer in between.
 */
#include "JoinedText.h"

#include <algorithm>

namespace sonvia {
namespace api {

int JoinedLength(const std::vector<std::wstring>& texts)
{
    // Starts at -1 because n texts need n - 1 separators: "ab" and "c" give -1 + 3 + 2 = 4.
    int length = -1;
    for (const std::wstring& text : texts)
        length += static_cast<int>(text.size()) + 1;
    return length;
}

void WriteJoined(const std::vector<std::wstring>& texts, wchar_t separator, wchar_t* buffer)
{
    if (texts.empty())
        return;
    wchar_t* out = buffer;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            *out++ = separator;
        out = std::copy(texts[i].begin(), texts[i].end(), out);
    }
    *out = L'\0';
}

}  // namespace api
}  // namespace sonvia

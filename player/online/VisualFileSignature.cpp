#include "VisualFileSignature.h"

#include <fstream>
#include <string_view>

namespace Sonvia::Net {
namespace {

bool Begins(std::string_view bytes, std::string_view signature, std::size_t at = 0)
{
    return bytes.substr(at, signature.size()) == signature;
}

bool IsShownKind(std::string_view bytes)
{
    // PNG: its signature, then the header chunk every PNG starts with.
    if (Begins(bytes, "\x89PNG\r\n\x1A\n"))
        return Begins(bytes, "IHDR", 12);
    // JPEG: start of image, then a marker.
    if (Begins(bytes, "\xFF\xD8\xFF"))
        return true;
    // GIF: the version, then the logical screen's 7 bytes.
    if (Begins(bytes, "GIF87a") || Begins(bytes, "GIF89a"))
        return bytes.size() >= 13;
    // A Flash movie, plain or deflated, with its version and length; Flash video.
    if (Begins(bytes, "FWS") || Begins(bytes, "CWS"))
        return bytes.size() >= 8 && bytes[3] != '\0';
    return Begins(bytes, "FLV\x01");
}

}  // namespace

std::wstring VisualFileProblem(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char head[16];
    in.read(head, sizeof head);
    const std::string_view bytes(head, static_cast<std::size_t>(in.gcount()));
    if (!in && !in.eof())
        return L"it cannot be read";
    if (bytes.empty())
        return L"it is empty";
    return IsShownKind(bytes) ? std::wstring() : L"its first bytes are not those of a picture or movie";
}

}  // namespace Sonvia::Net

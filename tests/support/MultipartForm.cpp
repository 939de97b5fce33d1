/*
 * Splits the body of a form upload into its parts, all held in memory. parseMultipartForm takes
 * the boundary from the Content-Type header and walks from one delimiter to the next, reading each
 * part's header lines with the same helper that found the boundary. Case is folded only for
 * comparing; the values handed back are cut from the original text. A part counts only once the
 * delimiter after it is found, so a body that breaks off yields just the parts before the break.
 */
#include "support/MultipartForm.h"

#include <cctype>

namespace sonvia::test {
namespace {

std::string lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The value of `key="..."` (or key=value) in a header's parameters.
std::string parameter(const std::string& header, const std::string& key)
{
    // Lowering works byte by byte and keeps the length, so a position found in the copy also holds
    // in `header`. `key` itself must be given in lower case.
    const std::string lower = lowered(header);
    size_t at = 0;
    while ((at = lower.find(key + "=", at)) != std::string::npos) {
        // Only a whole parameter name: preceded by ';', ' ' or the start.
        if (at == 0 || lower[at - 1] == ';' || lower[at - 1] == ' ')
            break;
        // With the key "name", `filename="a"; name="b"` first matches inside "filename", after an
        // 'e', and the search moves on to the real one.
        at += key.size();
    }
    if (at == std::string::npos)
        return {};
    size_t start = at + key.size() + 1;
    if (start < header.size() && header[start] == '"') {
        const size_t end = header.find('"', start + 1);
        return header.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    }
    size_t end = header.find(';', start);
    return header.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace

std::vector<FormPart> parseMultipartForm(const std::string& contentType, const std::string& body)
{
    std::vector<FormPart> parts;
    if (lowered(contentType).find("multipart/form-data") == std::string::npos)
        return parts;
    const std::string boundary = parameter(contentType, "boundary");
    if (boundary.empty())
        return parts;
    const std::string delimiter = "--" + boundary;
    size_t at = body.find(delimiter);
    while (at != std::string::npos) {
        at += delimiter.size();
        if (body.compare(at, 2, "--") == 0)
            break;  // the closing delimiter
        at += 2;    // CRLF after the delimiter
        const size_t headEnd = body.find("\r\n\r\n", at);
        if (headEnd == std::string::npos)
            break;
        const std::string head = body.substr(at, headEnd - at);
        // The search starts right at the data, so a part with no data gives next == headEnd + 4
        // and an empty string.
        const size_t next = body.find("\r\n" + delimiter, headEnd + 4);
        if (next == std::string::npos)
            break;
        FormPart part;
        part.data = body.substr(headEnd + 4, next - headEnd - 4);
        size_t line = 0;
        while (line < head.size()) {
            size_t end = head.find("\r\n", line);
            if (end == std::string::npos)
                end = head.size();
            const std::string text = head.substr(line, end - line);
            const std::string lower = lowered(text);
            if (lower.rfind("content-disposition:", 0) == 0) {
                part.name = parameter(text, "name");
                part.fileName = parameter(text, "filename");
            } else if (lower.rfind("content-type:", 0) == 0) {
                size_t start = text.find(':') + 1;
                while (start < text.size() && text[start] == ' ')
                    ++start;
                part.contentType = text.substr(start);
            }
            line = end + 2;
        }
        parts.push_back(part);
        // Skips only the CRLF, leaving `at` on the delimiter as the top of the loop expects.
        at = next + 2;
    }
    return parts;
}

} // namespace sonvia::test

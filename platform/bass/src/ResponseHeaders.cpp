/*
 * Collects header lines into mLines, normalised once on the way in, so that the lookups can
 * compare plain strings. The first entry is always a status line: addLine takes no header before
 * one, and a new one replaces the whole list. The other methods only read that list.
 */
#include "ResponseHeaders.h"

namespace sonvia::bass {

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

void ResponseHeaders::addLine(std::string_view raw)
{
    const std::string_view line = trimmed(raw);
    // A zero would cut the line list short.
    if (line.empty() || line.find('\0') != std::string_view::npos)
        return;
    if (startsWith(line, "HTTP/") || startsWith(line, "ICY ")) {
        mLines.assign(1, std::string(line));
        return;
    }
    // A header needs a status line before it and a name before the colon. For example, "Icy-Name
    // :My Radio" is stored as "icy-name: My Radio"; the value keeps its case.
    const size_t colon = line.find(':');
    if (mLines.empty() || colon == std::string_view::npos || colon == 0)
        return;
    std::string header;
    for (char c : trimmed(line.substr(0, colon)))
        header += lower(c);
    header += ": ";
    header += trimmed(line.substr(colon + 1));
    mLines.push_back(std::move(header));
}

std::string ResponseHeaders::value(std::string_view name) const
{
    for (const std::string& line : mLines) {
        // The ": " must follow the name directly, so that "icy-name" does not match a line such as
        // "icy-name2: x".
        if (line.size() >= name.size() + 2 && startsWith(line, name) && line.compare(name.size(), 2, ": ") == 0)
            return line.substr(name.size() + 2);
    }
    return {};
}

size_t ResponseHeaders::metadataInterval() const
{
    const std::string text = value("icy-metaint");
    // Nine digits, at most 999999999, fit a 32-bit size_t, so the sum below cannot overflow.
    if (text.empty() || text.size() > 9)
        return 0;
    size_t interval = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        interval = interval * 10 + static_cast<size_t>(c - '0');
    }
    return interval;
}

int ResponseHeaders::statusCode() const
{
    if (mLines.empty())
        return 0;
    const std::string& line = mLines.front();
    // In "HTTP/1.1 200 OK" the space is at index 8 and the code at 9 to 11, so the line needs at
    // least 12 characters.
    const size_t space = line.find(' ');
    if (space == std::string::npos || line.size() < space + 4)
        return 0;
    int code = 0;
    for (size_t i = space + 1; i < space + 4; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return 0;
        code = code * 10 + (line[i] - '0');
    }
    return code;
}

bool ResponseHeaders::fromStreamingServer() const
{
    for (const std::string& line : mLines) {
        if (startsWith(line, "ICY ") || startsWith(line, "icy-"))
            return true;
    }
    return false;
}

std::string ResponseHeaders::block() const
{
    std::string text;
    if (mLines.empty())
        return text;
    for (const std::string& line : mLines) {
        text += line;
        text += '\0';
    }
    // Two lines A and B give A, zero, B, zero, zero. addLine refuses lines with a zero or without
    // text, so the first empty entry is the end.
    text += '\0';
    return text;
}

} // namespace sonvia::bass

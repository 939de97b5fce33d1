#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sonvia::bass {

// The header lines of a server's last response, in the form the tags and the
// download callback give them: the status line, then "name: value" lines
// with the name in lower case (servers differ in case and spacing, callers
// look for "icy-name: ").
class ResponseHeaders {
public:
    // One line as it came, line end included; a status line starts a new
    // response (after a redirection, say), a line of another form is ignored.
    void addLine(std::string_view raw);

    const std::vector<std::string>& lines() const { return mLines; }
    // The value of the first header of that (lower-case) name, empty when there is none.
    std::string value(std::string_view name) const;
    // The audio bytes between two metadata blocks ("icy-metaint", a plain
    // decimal count); 0 when there is none or it is anything else.
    size_t metadataInterval() const;
    // The status line's code, 0 when there is none.
    int statusCode() const;
    // An "ICY" status line or any "icy-" header: a streaming server.
    bool fromStreamingServer() const;
    // Zero-terminated lines ending with an empty one; empty when there are no lines.
    std::string block() const;

private:
    std::vector<std::string> mLines;
};

} // namespace sonvia::bass

#pragma once

#include <string>

// Texts that come from or go about an internet stream.
namespace sonvia::input {

// The URL without user name, password, query string and fragment, for logs
// and error texts.
std::wstring RedactedUrl(const std::wstring& url);

// Bytes a station sent: UTF-8 when they are valid UTF-8, Latin-1 otherwise.
std::wstring StationText(const std::string& bytes);

// The title in a metadata text "StreamTitle='...';...": up to the next "';"
// (the rest of the text when there is none); empty without the prefix.
std::wstring StreamTitle(const std::string& metadata);

// The value of the "icy-name: " line among zero-terminated header lines
// ended by an empty one; the last such line wins.
std::wstring StationName(const char* headers);

// The kilobits per second of the "icy-br: " line; 0 when there is none.
unsigned StationBitRate(const char* headers);

}  // namespace sonvia::input

#pragma once

#include <string>
#include <string_view>

// Web locations, told apart from files the same way by the program and by
// the engine's modules.
namespace sonvia {

// True when the text begins with the URI scheme "http", "https" or "ftp" in
// any letter case: something the web client fetches or the engine streams,
// never a path on this machine. The scheme alone decides, so "http:/etc/x"
// (no host) is a web location that cannot be had, not a relative file;
// "file:///a", "C:\a.mp3", "a/http://b" and "" are not web locations.
bool IsWebLocation(std::wstring_view location);
bool IsWebLocation(std::string_view location);

// Whether two locations name the same song or Echoverse, as the library
// tells them apart: a web location's scheme and host in any letter case
// (ASCII), its user name, path, query and fragment as written; any other
// location (a file's path) character for character, as the file system
// does: "/music/Case.mp3" and "/music/case.mp3" are two files.
bool SameLocation(std::wstring_view a, std::wstring_view b);
bool SameLocation(std::string_view a, std::string_view b);

// The location as a request may carry it: every character a URI may not
// hold raw percent-encoded (a space, controls, "\"", "<", ">", "\\", "^",
// "`", "{", "|", "}", a "%" that begins no escape, and non-ASCII as its
// UTF-8 bytes). Escapes and reserved characters ("/", "?", "#", "&", ...)
// stay as written, so an encoded location comes back unchanged.
std::string EncodedWebLocation(std::string_view utf8);
std::wstring EncodedWebLocation(std::wstring_view location);

// The last segment of what a location names: of a web location's path, so
// that a query or fragment after it ("?token=..." of a signed link) never
// counts; of a file's whole name after its last "/". Nothing is decoded.
std::wstring LocationFileName(std::wstring_view location);

// The extension of LocationFileName, without its dot and in its own letter
// case: "sns" of "http://host/v/good.sns?token=abc". "" when the name has no
// dot or only a leading one. Every decision of what kind a location is
// (package, playlist, picture) reads it here.
std::wstring LocationExtension(std::wstring_view location);

// An extension as every decision by one compares it: its ASCII letters in
// lower case ("XSPF" gives "xspf"), so that the letter case of a name never
// changes what it is taken for. Other characters stay as they are.
std::wstring LowerExtension(std::wstring_view extension);

// LowerExtension of LocationExtension: "xspf" of
// "http://host/lists/WEB3.XSPF?sig=x", "mp3" of "/music/STREAM.MP3".
std::wstring LocationLowerExtension(std::wstring_view location);

}  // namespace sonvia

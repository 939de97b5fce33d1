#pragma once

#include <string>

namespace Sonvia::Helpers {

// Text from outside the program (an address, a list's entry, a name a page
// or a server gave) as a log line may carry it.

// The text without the user name and password of each address in it:
// "http://user:secret@host/a" becomes "http://host/a", in any letter case of
// the scheme, and so do "http//user:secret@host/a" (as a link of the
// program's own scheme may write it) and "user:secret@host/a" standing as a
// word of its own (a word holding a ':' before its last '@' loses all up to
// that '@', so "mailto:user@host" becomes "host"). An address's authority
// runs from its "scheme://" to the first '/', '?', '#', space or quote after it.
std::wstring WithoutCredentials(const std::wstring& text);

// WithoutCredentials with every control character escaped as LogQuoted
// does, unquoted: what a writer of log lines puts out, and what a box shows
// of an address or a name from outside among its own lines.
std::wstring LogLine(const std::wstring& text);

// WithoutCredentials between double quotes, with '"' and '\' escaped and
// every control character written as an escape ("\n", "\0", "\x1b",
// "\u2028"), so that the text can neither end the line nor the quotes, nor
// put bytes into the log that are no text.
std::wstring LogQuoted(const std::wstring& text);

}  // namespace Sonvia::Helpers

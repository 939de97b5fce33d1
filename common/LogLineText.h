#pragma once

// Text on its way into a log line. A log holds one message a line, so a
// character that could end the line or start another (CR, LF, NEL, the line
// and paragraph separators), any other control character (C0, DEL, C1), a
// control of the text's direction (the marks U+200E, U+200F and U+061C, the
// embeddings and overrides U+202A-U+202E, the isolates U+2066-U+2069: one in
// a name would turn the words that follow it around) and a value that is no
// character are written as visible escapes: "\n", "\r", "\t", "\0", "\x1b",
// "\u2028", "\u202e", "\U00110000". A backslash stays as it is, so text
// escaped once is left alone the second time.
#include <string>

bool IsLogControl(wchar_t c);
// Appends the escape of one character for which IsLogControl holds.
void AppendLogEscape(std::wstring& out, wchar_t c);
// The text with every such character escaped.
std::wstring LogLineText(const std::wstring& text);
// The same for text of several lines, shown to the user in a box: the line
// feeds between its lines stay, and every other such character is escaped.
std::wstring LogLinesText(const std::wstring& text);

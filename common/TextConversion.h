#pragma once

// Conversions between byte strings and wide strings (UTF-32 in host order,
// wchar_t is 32 bits here). The argument lists follow the classic Windows text
// API so that code written against it builds unchanged.

constexpr unsigned int CP_UTF8 = 42;
constexpr unsigned int CP_ACP = 43;  // plain 7-bit ASCII

// Converts sourceLength bytes (-1: up to the terminating NUL) into wide
// characters. With destinationBytes 0 only counts. Writes no terminator.
// Returns the number of characters converted; 0 when the source is empty or
// not valid in the code page.
int MultiByteToWideChar(unsigned int codePage, unsigned int flags, const char* source, int sourceLength,
                        wchar_t* destination, int destinationBytes);

// Converts sourceLength wide characters (-1: up to the terminating NUL) into
// the code page. Conversion stops before the first character the code page
// cannot hold (unless defaultChar supplies a replacement byte). With
// destinationBytes 0 only counts. When anything was converted, a NUL follows
// the bytes if it fits and the result is the byte count plus one; otherwise 0.
int WideCharToMultiByte(unsigned int codePage, unsigned int flags, const wchar_t* source, int sourceLength,
                        char* destination, int destinationBytes, const char* defaultChar, int* usedDefaultChar);

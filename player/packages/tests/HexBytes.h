#pragma once

#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// "00ff.." to bytes and back; spaces in the text are skipped.
Bytes FromHex(const std::string& text);
std::string ToHex(const unsigned char* data, std::size_t length);
std::string ToHex(const Bytes& bytes);

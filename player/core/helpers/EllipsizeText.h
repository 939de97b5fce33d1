#pragma once

#include <string>
#include <vector>

namespace Sonvia::Helpers {

// The longest start of a label that fits a width, followed by "...", given
// the width from the label's start to the end of each character
// (partialExtents[i] for characters 0..i): the characters that fit, less the
// last two of them when two or more fit. Unchanged, and false, when the label
// is empty, fits, or not even its first character fits.
bool EllipsizeText(const std::wstring& text, const std::vector<int>& partialExtents, int width, std::wstring& shown);

}  // namespace Sonvia::Helpers

// The text of a message box, broken into lines that stay on the screen.
#pragma once

#include <cstddef>
#include <string>

namespace sfx {

// Characters (code points) a line of a message box holds at most: some
// 500 pixels of the dialog font, on the smallest screens too.
inline constexpr std::size_t kMessageLineWidth = 60;

// text with every word (a run without blanks) longer than width characters
// broken into lines: after the last path separator ('\', '/') that leaves
// the line at most width long, else after width characters, between two
// code points.  A message box breaks its lines at blanks itself, but only
// there: a long path or entry name would make it wider than the screen.
std::string brokenIntoLines(const std::string& text, std::size_t width = kMessageLineWidth);

}  // namespace sfx

// Text on a terminal line, measured in the columns it takes there: the
// progress line is cut and padded by them.  Our own UTF-8 reading, not the
// locale's: names are UTF-8 everywhere inside, whatever the locale says,
// and a static stub may run where no locale is installed at all.
#pragma once

#include <cstddef>
#include <string>

namespace sfx::console {

// The columns text takes: two for an East Asian wide or fullwidth
// character, one for any other character, and one for each byte that
// starts no UTF-8 sequence.
std::size_t columns(const std::string& text);

// The longest end of text that takes at most limit columns; it starts at
// a character, never inside one.
std::string lastColumns(const std::string& text, std::size_t limit);

}  // namespace sfx::console

// UTF-16 text as the Windows resources store it (names, version strings),
// on every platform: from UTF-8 and back.
#pragma once

#include <string>

namespace sfx {

// text must be UTF-8 (utf8Characters says so).
std::u16string utf16Text(const std::string& text);
// An unpaired surrogate becomes U+FFFD.
std::string utf8Text(const std::u16string& text);

}  // namespace sfx

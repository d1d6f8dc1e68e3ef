// The Win32 text boundary: names and texts are UTF-8 inside the system and
// UTF-16 at every "W" call.  These two conversions are the only ones; every
// Win32 call that takes or gives text goes through them.
#pragma once

#include <string>

namespace io::platform::win32 {

// UTF-8 to UTF-16.  Bytes that are not UTF-8 become U+FFFD.
std::wstring toWide(const std::string& text);
// UTF-16 to UTF-8; length in code units.  An unpaired surrogate becomes
// U+FFFD.
std::string fromWide(const wchar_t* text, std::size_t length);
inline std::string fromWide(const std::wstring& text) { return fromWide(text.data(), text.size()); }

}  // namespace io::platform::win32

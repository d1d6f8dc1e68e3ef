// UTF-8, the encoding of every name inside the system.
//
//   U+0000..U+007F      0xxxxxxx
//   U+0080..U+07FF      110xxxxx 10xxxxxx
//   U+0800..U+FFFF      1110xxxx 10xxxxxx 10xxxxxx   (not U+D800..U+DFFF)
//   U+10000..U+10FFFF   11110xxx 10xxxxxx 10xxxxxx 10xxxxxx
//
// No byte below 0x80 occurs inside a longer sequence, so a separator, a dot
// or any other ASCII character is found by looking at single bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace io::utf8 {

// Whether text is well-formed UTF-8: shortest forms only, no surrogates,
// nothing beyond U+10FFFF.
bool isValid(const std::string& text);

// Whether every byte of text is below 0x80: ASCII, the same in UTF-8 and in
// every code page a name may come in.
bool isAscii(const std::string& text);

// Appends the UTF-8 form of a code point (at most U+10FFFF, no surrogate).
void append(std::string& text, std::uint32_t codePoint);

// The length of text in the unit the platform counts names in
// (io::platform::kNameUnit): UTF-16 code units on Win32, where a four-byte
// sequence counts two, bytes on POSIX.
std::size_t units(const std::string& text);

// The length in bytes of the longest start of text that takes at most
// limit units and ends between two code points.
std::size_t prefixWithin(const std::string& text, std::size_t limit);

}  // namespace io::utf8

// The Win32 text boundary: names and texts are UTF-8 inside the system and
// UTF-16 at every "W" call.  These two conversions are the only ones; every
// Win32 call that takes or gives text goes through them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace io::platform::win32 {

// UTF-8 to UTF-16.  Bytes that are not UTF-8 become U+FFFD.
std::wstring toWide(const std::string& text);
// UTF-16 to UTF-8; length in code units.  An unpaired surrogate becomes
// U+FFFD.
std::string fromWide(const wchar_t* text, std::size_t length);
inline std::string fromWide(const std::wstring& text) { return fromWide(text.data(), text.size()); }

// The password's conversions, each into the caller's buffer of size
// bytes: the bytes stored (no terminating zero), or nothing when they do
// not fit.  Nothing but the buffer (and a buffer of the conversion's own,
// wiped) ever holds the converted text, so the caller can wipe every copy.
// UTF-16 to UTF-8, the typed text as the system keeps it.
std::optional<std::size_t> toUtf8(const wchar_t* text, std::size_t length, char* buffer, std::size_t size);
// UTF-8 to the ANSI code page, which traditional Zip encryption keys on;
// a character the code page lacks becomes its best fit or "?", as the
// Windows tools that encrypted with it made it.
std::optional<std::size_t> utf8ToAnsi(const char* text, std::size_t length, char* buffer, std::size_t size);

// The text one of the Win32 "fill this buffer" calls gives, as UTF-8.
// fill(buffer, size) stores at most size units and returns the length
// stored (without the terminating zero) when the text fits, the size it
// needs (with the zero) when it does not, and 0 on failure; fill(nullptr,
// 0) asks for the size.  The buffer grows until the text fits, however
// long it is.
template <typename Fill>
bool filledText(std::string& text, Fill fill) {
    std::uint32_t size = fill(nullptr, 0);
    std::wstring buffer;
    for (;;) {
        if (size == 0) return false;
        buffer.resize(size);
        const std::uint32_t length = fill(buffer.data(), size);
        if (length == 0) return false;
        if (length < size) {
            text = fromWide(buffer.data(), length);
            return true;
        }
        // The text grew between the two calls (a current folder changed).
        size = length;
    }
}

}  // namespace io::platform::win32

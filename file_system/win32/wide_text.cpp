/*
 * Converts text between UTF-8, UTF-16 and the ANSI code page. The string conversions call the
 * system twice, once to measure and once to fill a result of that size. The bounded ones make a
 * single call into the caller's buffer and share one helper, which turns the system's 0 into an
 * empty optional; the ANSI route first passes through a temporary UTF-16 string.
 */
#include "file_system/win32/wide_text.h"

#include <windows.h>

namespace io::platform::win32 {

std::wstring toWide(const std::string& text) {
    // The system call rejects a length of 0, so empty text is answered here.
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string fromWide(const wchar_t* text, std::size_t length) {
    if (length == 0) return {};
    const int size = static_cast<int>(length);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, size, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

namespace {

std::optional<std::size_t> fromWideInto(UINT codePage, const wchar_t* text, std::size_t length, char* buffer,
                                        std::size_t size) {
    // Empty text stores 0 bytes and succeeds; passed on, it would look like a failure.
    if (length == 0) return 0;
    const int bytes = WideCharToMultiByte(codePage, 0, text, static_cast<int>(length), buffer, static_cast<int>(size),
                                          nullptr, nullptr);
    if (bytes == 0) return std::nullopt;
    return static_cast<std::size_t>(bytes);
}

}  // namespace

std::optional<std::size_t> toUtf8(const wchar_t* text, std::size_t length, char* buffer, std::size_t size) {
    return fromWideInto(CP_UTF8, text, length, buffer, size);
}

std::optional<std::size_t> utf8ToAnsi(const char* text, std::size_t length, char* buffer, std::size_t size) {
    if (length == 0) return 0;
    // Never more UTF-16 units than UTF-8 bytes.
    std::wstring wide(length, L'\0');
    const int units = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(length), wide.data(),
                                          static_cast<int>(wide.size()));
    const std::optional<std::size_t> bytes =
        units == 0 ? std::nullopt : fromWideInto(CP_ACP, wide.data(), static_cast<std::size_t>(units), buffer, size);
    // Wipes the full length, not just the units used, and on failure too, before the string frees
    // its memory.
    SecureZeroMemory(wide.data(), wide.size() * sizeof(wchar_t));
    return bytes;
}

}  // namespace io::platform::win32

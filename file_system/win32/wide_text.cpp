#include "file_system/win32/wide_text.h"

#include <windows.h>

namespace io::platform::win32 {

std::wstring toWide(const std::string& text) {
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

std::optional<std::size_t> toAnsi(const wchar_t* text, std::size_t length, char* buffer, std::size_t size) {
    if (length == 0) return 0;
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), buffer, static_cast<int>(size),
                                          nullptr, nullptr);
    if (bytes == 0) return std::nullopt;
    return static_cast<std::size_t>(bytes);
}

}  // namespace io::platform::win32

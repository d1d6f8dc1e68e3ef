// Folders, path names and code pages over the Win32 API.
#include <windows.h>

#include <algorithm>

#include "file_system/platform.h"
#include "file_system/utf8.h"
#include "file_system/win32/long_path.h"
#include "file_system/win32/wide_text.h"

namespace io::platform {

// A folder named like a device (con, aux.txt) or with trailing dots or
// blanks is refused as the ordinary form would refuse or rename it, rather
// than made through the long form.  Folders are made one level at a time,
// so every component is checked as the last one, where the ordinary form
// looks at it.
bool createFolder(const std::string& name) {
    if (win32::readsOtherwise(name)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    return CreateDirectoryW(win32::systemName(name).c_str(), nullptr) != 0;
}

// GetFullPathNameW resolves names of any length in their ordinary form, so
// the name goes in as it is.
bool fullPathName(const std::string& name, std::string& full) {
    if (name.empty()) return false;
    const std::wstring wide = win32::toWide(name);
    return win32::filledText(full, [&wide](wchar_t* buffer, std::uint32_t size) {
        return static_cast<std::uint32_t>(GetFullPathNameW(wide.c_str(), size, buffer, nullptr));
    });
}

namespace {

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// Format notes: CompareStringOrdinal ignoring case compares the code units
// after the system's uppercase table, the comparison the file systems make;
// CompareStringEx and lstrcmpiW would follow a locale's rules instead.  On
// ASCII the table turns a-z into A-Z and changes nothing else, so two
// ASCII names (most names) are compared here without a conversion, to the
// same result and so in the same order.
int compareNames(const std::string& a, const std::string& b) {
    if (utf8::isAscii(a) && utf8::isAscii(b)) {
        const std::size_t common = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < common; ++i) {
            const char x = asciiUpper(a[i]), y = asciiUpper(b[i]);
            if (x != y) return x < y ? -1 : 1;
        }
        return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
    }
    const std::wstring wideA = win32::toWide(a);
    const std::wstring wideB = win32::toWide(b);
    return CompareStringOrdinal(wideA.c_str(), static_cast<int>(wideA.size()), wideB.c_str(),
                                static_cast<int>(wideB.size()), TRUE) - CSTR_EQUAL;
}

namespace {

// Bytes of a code page as UTF-8; false when the code page maps them not.
bool codePageToUtf8(UINT codePage, const std::string& bytes, std::string& text) {
    text.clear();
    if (bytes.empty()) return true;
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length == 0) return false;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), length);
    text = win32::fromWide(wide);
    return true;
}

}  // namespace

bool oemToUtf8(const std::string& bytes, std::string& text) { return codePageToUtf8(CP_OEMCP, bytes, text); }

bool ansiToUtf8(const std::string& bytes, std::string& text) { return codePageToUtf8(CP_ACP, bytes, text); }

std::optional<std::size_t> passwordInAnsiCodePage(const std::string& text, char* buffer, std::size_t size) {
    if (!utf8::isValid(text)) {
        if (text.size() > size) return std::nullopt;
        std::copy(text.begin(), text.end(), buffer);
        return text.size();
    }
    return win32::utf8ToAnsi(text.data(), text.size(), buffer, size);
}

}  // namespace io::platform
